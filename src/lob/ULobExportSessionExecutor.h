#pragma once
#include "lob/USessionExecutor.h"

#include <memory>

class TLobExporter;

class TLobExportSessionExecutor : public TSessionExecutor {
public:
    // Runs its tasks through the exporter given (not null).
    explicit TLobExportSessionExecutor(std::unique_ptr<TLobExporter> exporter);
    ~TLobExportSessionExecutor() override;

    bool Execute() override;
    void Stop() override;
    const TConvertStatus *Status() const override;
    TLobExporter *Exporter() const { return m_exporter.get(); }

private:
    std::unique_ptr<TLobExporter> m_exporter;
};
