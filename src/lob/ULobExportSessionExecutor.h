#pragma once
#include "lob/USessionExecutor.h"

#include <memory>

class TLobExporter;

class TLobExportSessionExecutor : public TSessionExecutor {
public:
    // The exporter follows the LOB object factory's current database type.
    TLobExportSessionExecutor();
    ~TLobExportSessionExecutor() override;

    bool Execute() override;
    void Stop() override;
    const TConvertStatus *Status() const override;
    TLobExporter *Exporter() const { return m_exporter.get(); }

private:
    std::unique_ptr<TLobExporter> m_exporter;
};
