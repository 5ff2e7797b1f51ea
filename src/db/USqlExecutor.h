#pragma once
// Runs an SQL script; true on success, a failing statement raises.
#include "platform/TObject.h"

#include <QString>

class TSqlExecutor : public TObject {
public:
    virtual bool Execute(const QString &sql) = 0;
};
