#pragma once
// A label showing a program file's version through a mask with four places:
// first, second, third part and the rest.
#include <QLabel>

class TVersionLabel : public QLabel {
    Q_OBJECT
public:
    explicit TVersionLabel(QWidget *parent = nullptr);

    QString FileName() const { return m_fileName; }
    // In a running program the file is always the running executable.
    void SetFileName(const QString &fileName);
    QString Mask() const { return m_mask; }
    void SetMask(const QString &mask);
    void UpdateCaption();

private:
    QString m_fileName;
    QString m_mask;
};
