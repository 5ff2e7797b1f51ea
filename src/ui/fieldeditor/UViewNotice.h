#pragma once
// A line above a view's content that says why the value is shown read-only,
// only in part, or not at all. Hidden while there is nothing to say.
#include <QLabel>

class TViewNotice : public QLabel {
    Q_OBJECT
public:
    explicit TViewNotice(QWidget *parent = nullptr);
    // An empty text hides the line.
    void Say(const QString &text);
};
