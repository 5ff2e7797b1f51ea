#pragma once
#include "lob/ULobCmdLineProcessor.h"

// The program's command-line processor.
class TQuorvaneCmdLineProcessor : public TLobCmdLineProcessor {
public:
    bool Process() override;
};
