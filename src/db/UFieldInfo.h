#pragma once
// One column of a table description while its CREATE TABLE line is written.
#include "platform/TObject.h"

#include <QString>

class TFieldInfo : public TObject {
public:
    QString Name;
    QString FieldType;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoIncrement = false;
    QString DefaultValue;

    void Clear()
    {
        Name.clear();
        FieldType.clear();
        NotNull = PrimaryKey = AutoIncrement = false;
        DefaultValue.clear();
    }
};
