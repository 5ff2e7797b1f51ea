#pragma once
#include "lob/USessionExecutor.h"

#include <memory>

class TLobImporter;

class TLobImportSessionExecutor : public TSessionExecutor {
public:
    // Runs its tasks through the importer given (not null).
    explicit TLobImportSessionExecutor(std::unique_ptr<TLobImporter> importer);
    ~TLobImportSessionExecutor() override;

    bool Execute() override;
    void Stop() override;
    const TConvertStatus *Status() const override;
    TLobImporter *Importer() const { return m_importer.get(); }

private:
    std::unique_ptr<TLobImporter> m_importer;
};
