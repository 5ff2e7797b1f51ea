#pragma once
// Root of the classes that are created by name or checked by class at run time.
#include <QString>

class TObject {
public:
    virtual ~TObject() = default;
    // The class name of the most derived type ("TMsSqlDBHelper").
    QString ClassName() const;
};
