#pragma once
// Labels that react to a click: a plain clickable label, and a link label
// that opens its target with the desktop (blue and underlined, purple once
// visited).
#include <QLabel>

class TClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit TClickableLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

class THyperLink : public TClickableLabel {
    Q_OBJECT
public:
    explicit THyperLink(QWidget *parent = nullptr);

    QString URL;
    static const QColor LinkColor;
    static const QColor VisitedColor;

    // Opens the text with the desktop; a failure is told in an error box
    // naming it. True when it opened.
    bool OpenURL(const QString &url);
    void SetFontColor(const QColor &color);
    QColor FontColor() const;

private:
    void HyperLinkClick();
};
