#pragma once
// The program's command-line processor: finds the run's database type first
// (source_db_type, else the task file's [SourceDB] DBType).
#include "lob/ULobCmdLineProcessor.h"

class TQuorvaneCmdLineProcessor : public TLobCmdLineProcessor {
public:
    bool Process() override;
    // Raises when no database type can be found.
    void ParseDBType();
    // [SourceDB] DBType of the file made absolute against the current folder;
    // empty when the file, section or key is missing.
    static QString ReadTaskDBType(const QString &fileName);
};
