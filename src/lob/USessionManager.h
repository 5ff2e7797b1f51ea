#pragma once
// The save question, save dialog and batch-file hand-over of the task forms.
#include "platform/TObject.h"

class TBatchFileCreator;

class TSessionManager : public TObject {
public:
    TSessionManager() = default;
    TBatchFileCreator *BatchFileCreator = nullptr; // not owned
};
