#pragma once
// Makes batch files for saved tasks through its dialog.
#include "platform/TObject.h"

class TBatchFileCreator : public TObject {
public:
    TBatchFileCreator() = default;
};
