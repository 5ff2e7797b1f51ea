#pragma once
// A receiver of a run's reports that may also append them to a log file.
#include "platform/TObject.h"

#include <QString>

class TOutputer : public TObject {
public:
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // Binds the outputer to what it reports on.
    virtual void Prepare();
    // Clears what the outputer shows.
    virtual void Reset() {}
    // Appends the text as one time-stamped line to FileName (nothing when it
    // is empty). Raises EInOutError when the file cannot be written.
    virtual void Output(const QString &text);

private:
    QString m_fileName;
};
