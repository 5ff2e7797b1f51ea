#pragma once
// The update notice: a newer version is available, or (asked for) this is the
// latest one; with a link to the maker's page and "Do not remind me again".
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class THyperLink;
class TUpdateCheck;

class TNotifyUpdateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNotifyUpdateDlg(QWidget *parent = nullptr);

    QString CurrentVersion;
    QString LatestVersion;

    QFrame *Bevel1;
    QLabel *lblHeader;
    QLabel *lblNotify;
    THyperLink *lblLink;
    QCheckBox *chkNotShow;
    QPushButton *btnClose;

    void ShowUpdateAvailable();
    void ShowNoUpdate();

    // The start-up check (never shows anything when there is no update).
    static QPointer<TUpdateCheck> NotifyUpdate();
    // The main menu's "Check for Upgrade": always ends with a notice.
    static QPointer<TUpdateCheck> CheckUpdate();

private:
    void SetLink(const QString &url);
    static QPointer<TUpdateCheck> Run(bool onDemand);
};

// The start-up check becomes the application object's update notice.
void InstallNotifyUpdate();
