/*
 * Implements the Open With view, which writes the bound field's bytes to a temporary file. That
 * file goes either to the desktop's default handler for a chosen file type or to a program the
 * user picked. m_openMode records which one: chooseListEntry sets "system", SetProgram with a
 * non-empty path sets "select", and openFile does nothing until a mode is set. The temp folder
 * comes from a stored setting, falls back to a folder under the app data folder, and every change
 * is written back. The list of known file types is built on request and kept in one process-wide
 * list that later views start from.
 */
#include "ui/fieldeditor/UExtDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "platform/Exceptions.h"
#include "platform/UDesktopApps.h"
#include "shell/URegistryUtil.h"
#include "shell/USystemUtil.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Settings path under which the "tempfolder" value is read by the constructor and written by
// SetTempFolder.
const QString SettingsKey = QStringLiteral("Software\\kelvaron\\tessaly");

// Built once, by the first view asked to, and shared by every Open With view after it.
QStringList &sharedFileTypes()
{
    // Empty until some view's "Show File Format List" button fills it; it then lasts for the whole
    // process.
    static QStringList list;
    return list;
}

QWidget *WithBrowse(QLineEdit *edit, QPushButton *browse)
{
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(edit);
    l->addWidget(browse);
    return row;
}

} // namespace

TExtDBViewForm::TExtDBViewForm(QWidget *parent)
    : TDBViewForm(parent), edtExt(new QLineEdit), deTempFolder(new QLineEdit), feProgram(new QLineEdit),
      btnClear(new QPushButton(QStringLiteral("Clear Temp File"))), btnExe(new QPushButton(QStringLiteral("Open"))),
      btnGet(new QPushButton(QStringLiteral("Show File Format List"))), ListBox1(new QListWidget)
{
    setWindowTitle(QStringLiteral("Open With"));
    edtExt->setObjectName(QStringLiteral("edtExt"));
    deTempFolder->setObjectName(QStringLiteral("deTempFolder"));
    deTempFolder->setReadOnly(true);
    feProgram->setObjectName(QStringLiteral("feProgram"));
    feProgram->setReadOnly(true);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnExe->setObjectName(QStringLiteral("btnExe"));
    btnGet->setObjectName(QStringLiteral("btnGet"));
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("File types"));
    auto *browseFolder = new QPushButton(QStringLiteral("..."));
    browseFolder->setObjectName(QStringLiteral("btnTempFolder"));
    browseFolder->setAccessibleName(QStringLiteral("Choose temp folder"));
    auto *browseProgram = new QPushButton(QStringLiteral("..."));
    browseProgram->setObjectName(QStringLiteral("btnProgram"));
    browseProgram->setAccessibleName(QStringLiteral("Choose program"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("File extention"), edtExt);
    form->addRow(QStringLiteral("Temp folder"), WithBrowse(deTempFolder, browseFolder));
    form->addRow(QStringLiteral("Execute with"), WithBrowse(feProgram, browseProgram));
    // addRow with a text label creates a QLabel, so the cast holds. The buddy sends the label's
    // focus to the extension box.
    static_cast<QLabel *>(form->labelForField(edtExt))->setBuddy(edtExt);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnClear);
    buttons->addWidget(btnExe);
    buttons->addWidget(btnGet);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(ListBox1, 1);

    // An empty result means no folder is stored. The fallback then goes through SetTempFolder,
    // which stores it as well.
    QString folder = ReadRegString(SettingsKey, QStringLiteral("tempfolder"));
    if (folder.isEmpty())
        folder = GetAppDataFolder() + QStringLiteral("/tessaly");
    SetTempFolder(folder);

    GuardedConnect(btnExe, &QPushButton::clicked, this, [this] { openFile(); });
    GuardedConnect(btnClear, &QPushButton::clicked, this, [this] { clearTempFile(); });
    // Reads the MIME database anew, replaces the shared list that later views copy, and disables
    // the button on this view.
    GuardedConnect(btnGet, &QPushButton::clicked, this, [this] {
        sharedFileTypes() = FileTypeList();
        ListBox1->clear();
        ListBox1->addItems(sharedFileTypes());
        btnGet->setEnabled(false);
    });
    // A list filled by an earlier view is shown at once, with the button disabled as if it had
    // been clicked here.
    if (!sharedFileTypes().isEmpty()) {
        ListBox1->addItems(sharedFileTypes());
        btnGet->setEnabled(false);
    }
    GuardedConnect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { chooseListEntry(); });
    GuardedConnect(browseFolder, &QPushButton::clicked, this, [this] {
        // An empty answer leaves the folder unchanged.
        const QString chosen = Prompt()->Folder(this, QStringLiteral("Temp folder"), m_tempFolder);
        if (!chosen.isEmpty())
            SetTempFolder(chosen);
    });
    GuardedConnect(browseProgram, &QPushButton::clicked, this, [this] {
        const QString chosen = Prompt()->OpenFile(this, QStringLiteral("Execute with"), QString(),
                                                  QStringLiteral("All (*.*)|*.*"), QString());
        if (!chosen.isEmpty())
            SetProgram(chosen);
    });
}

void TExtDBViewForm::BindField(TFieldDataLink *link)
{
    TDBViewForm::BindField(link);
}

void TExtDBViewForm::SetTempFolder(const QString &folder)
{
    // An empty folder is ignored, so the stored setting is never cleared this way.
    if (folder.isEmpty())
        return;
    // cleanPath removes "." and ".." parts and redundant separators; for example "/tmp/a/../b/"
    // becomes "/tmp/b".
    m_tempFolder = QDir::cleanPath(folder);
    deTempFolder->setText(m_tempFolder);
    WriteRegString(SettingsKey, QStringLiteral("tempfolder"), m_tempFolder);
}

void TExtDBViewForm::SetProgram(const QString &program)
{
    feProgram->setText(program);
    // An empty program leaves the mode as it was. chooseListEntry sets its own mode after calling
    // this.
    if (!program.isEmpty())
        m_openMode = QStringLiteral("select");
}

QStringList TExtDBViewForm::FileTypeList()
{
    QStringList out;
    // Gives one line per suffix, so a type with three suffixes yields three lines. Types with a
    // blank description are left out.
    for (const QMimeType &type : QMimeDatabase().allMimeTypes())
        for (const QString &suffix : type.suffixes())
            if (!type.comment().trimmed().isEmpty())
                out << type.comment() + QStringLiteral(" (.") + suffix + ')';
    // Two MIME types can share a description and suffix; only one copy of each resulting line is
    // kept.
    out.sort(Qt::CaseInsensitive);
    out.removeDuplicates();
    return out;
}

QString TExtDBViewForm::ExtractListExt(const QString &entry)
{
    // The whole suffix in the last brackets: ".tar.gz" is one type, not ".gz".
    const qsizetype open = entry.lastIndexOf(QStringLiteral("(."));
    // For "Gzip archive (.tar.gz)" the match starts at 13 in a 22-character string, and mid(14, 7)
    // gives ".tar.gz". Text without "(." or not ending in ")" gives an empty string.
    return open < 0 || !entry.endsWith(')') ? QString() : entry.mid(open + 1, entry.size() - 2 - open);
}

void TExtDBViewForm::chooseListEntry()
{
    const QListWidgetItem *item = ListBox1->currentItem();
    if (!item)
        return;
    const QString ext = ExtractListExt(item->text());
    edtExt->setText(ext);
    // The program box shows what the desktop will start for the type; Open leaves the choice to the desktop.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("temp") + ext, QMimeDatabase::MatchExtension);
    const TDesktopApp app = DefaultDesktopApp(type.name());
    SetProgram(app.Command);
    // Set after SetProgram, which would otherwise leave the mode at "select" whenever the command
    // is non-empty.
    m_openMode = QStringLiteral("system");
    // The extension and program boxes are filled even when no program is found; the message only
    // informs the user.
    if (app.IsNull())
        Prompt()->Message(this, TPromptKind::Information, windowTitle(),
                          QStringLiteral("No program is set to open %1 files (%2).").arg(ext, type.name()));
}

QString TExtDBViewForm::writeTempFile(const QString &name)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_tempFolder))
        throw EInOutError(QStringLiteral("Cannot create folder ") + m_tempFolder);
    const QString path = QDir(m_tempFolder).filePath(name);
    QFile::remove(path); // made fresh: never written through a planted link
    QFile file(path);
    // Without an active link, an empty file is written.
    const QByteArray bytes = DataLink() && DataLink()->Active() ? DataLink()->AsBytes() : QByteArray();
    // NewOnly makes open fail if a file appears at the path after the remove. A short write or a
    // failed flush is also an error, and m_tempFile then keeps the previous path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("Cannot write file ") + path + QStringLiteral(": ") + file.errorString());
    m_tempFile = path;
    return path;
}

void TExtDBViewForm::openFile()
{
    const QString program = feProgram->text();
    // Nothing happens until a program is shown and a mode is set, either from the list or by
    // browsing.
    if (program.isEmpty() || m_openMode.isEmpty())
        return;
    const QString ext = edtExt->text().trimmed();
    // The extension ends the temporary file's name: a separator in it would name a file elsewhere.
    for (const QChar c : ext)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) {
            Prompt()->Message(
                this, TPromptKind::Warning, windowTitle(),
                QStringLiteral("The file extension \"%1\" can not hold \"/\", \"\\\" or control characters.").arg(ext));
            return;
        }
    // In system mode the program box is only for display. The desktop picks the handler from the
    // file name, which is "temp" plus the extension, or just "temp" when the extension is empty.
    if (m_openMode == QStringLiteral("system")) {
        const QString path = writeTempFile(QStringLiteral("temp") + ext);
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            throw Exception(QStringLiteral("No program opens ") + path);
        return;
    }
    // A picked program gets the path as its only argument; an empty extension names the file
    // "temp.tmp".
    const QString path = writeTempFile(ext.isEmpty() ? QStringLiteral("temp.tmp") : QStringLiteral("temp") + ext);
    // startDetached does not wait, so the file stays in the temp folder until Clear Temp File or a
    // later open removes it.
    if (!QProcess::startDetached(program, {path}))
        throw Exception(QStringLiteral("Cannot start ") + program);
}

void TExtDBViewForm::clearTempFile()
{
    // Removes only the last file this view wrote. m_tempFile keeps its value afterwards, so a
    // second click finds nothing to remove.
    if (!m_tempFile.isEmpty())
        QFile::remove(m_tempFile);
}

void RegisterExtDBViewForm()
{
    RegisterDBViewForm(ViewClass::Ext, [](QWidget *parent) { return new TExtDBViewForm(parent); });
}
