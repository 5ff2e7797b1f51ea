/*
 * Fills the fields of the batch-file dialogs: the task file's caption and parameter name, and the
 * log and batch file names derived from the task file's path.
 */
#include "ui/taskforms/UBatchFileCreateDlg.h"

#include "lob/UBatchOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

void TBatchFileCreateDlg::SetParamName(const QString &name)
{
    if (name.toLower() != u"task")
        return;
    SessionLabel->setText(QStringLiteral("Task File"));
    SessionFileEdit->setAccessibleName(SessionLabel->text());
    Options->ParamName = QStringLiteral("task");
}

void TBatchFileCreateDlg::SetSessionFile(const QString &file)
{
    SessionFileEdit->setText(QDir::toNativeSeparators(file));
    DeriveFileNames();
}

void TBatchFileCreateDlg::DeriveFileNames()
{
    const QString file = QDir::fromNativeSeparators(SessionFileEdit->text());
    const QFileInfo info(file);
    // The stem drops the last suffix and its dot, so "C:\work\run.txt" gives "C:/work/run", and
    // then run.log and run.bat (run.sh elsewhere). A name with no suffix is its own stem.
    const QString stem = info.suffix().isEmpty() ? file : file.left(file.size() - info.suffix().size() - 1);
#ifdef Q_OS_WIN
    const QString batchExt = QStringLiteral(".bat");
#else
    const QString batchExt = QStringLiteral(".sh");
#endif
    LogFileEdit->setText(QDir::toNativeSeparators(stem + QStringLiteral(".log")));
    BatchFileEdit->setText(QDir::toNativeSeparators(stem + batchExt));
}
