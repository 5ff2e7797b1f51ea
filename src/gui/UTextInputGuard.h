#pragma once
// Keys and clicks the text inputs of the program must not act on, filtered
// for the whole application (Qt's own cell editors included):
// - a paste with nothing on the clipboard: Qt 6.4's text edits crash on an
//   empty clipboard (X11 offers one whenever no program owns it), so such a
//   paste does nothing;
// - Alt+letter: it never types on the desktops users know. Only the key
//   press that would insert the letter is dropped; shortcuts and menu
//   mnemonics are matched before it and still work. AltGr (Ctrl+Alt on
//   Windows) keeps typing.
#include <QClipboard>
#include <QObject>

class QKeyEvent;
class QWidget;

class TTextInputGuard : public QObject {
    Q_OBJECT
public:
    explicit TTextInputGuard(QObject *parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Installs one guard on the application; a second call does nothing.
void InstallTextInputGuard();
// True when the clipboard (or the selection) holds anything to paste.
bool ClipboardHasData(QClipboard::Mode mode = QClipboard::Clipboard);
// A key press that Alt turns into a letter, digit or sign without AltGr.
bool IsAltTyping(const QKeyEvent *event);
