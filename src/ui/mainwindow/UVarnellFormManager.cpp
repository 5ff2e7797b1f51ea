/*
 * Forwards the main window's commands to opener callbacks held in one process-wide TOpeners table
 * that other units fill in. Each Show/Open method looks up its opener when it is called and throws
 * an Exception naming the feature if the opener is empty; otherwise it calls the opener with the
 * main window as parent. The log viewer is the one window built here directly, and SQL windows are
 * handed on to the pager.
 */
#include "ui/mainwindow/UVarnellFormManager.h"

#include "platform/Exceptions.h"
#include "ui/dialogs/ULogViewerForm.h"
#include "ui/mainwindow/UMDIPager.h"

namespace {
// Returns the opener itself, so the call site can invoke it at once. An empty std::function
// converts to false and raises "<what> is not available in this build."
template <class F>
const F &required(const F &opener, const QString &what)
{
    if (!opener)
        throw Exception(what + QStringLiteral(" is not available in this build."));
    return opener;
}
}

TVarnellFormManager::TOpeners &TVarnellFormManager::Openers()
{
    // A function-local static is built on first use, so units that register openers can fill it
    // regardless of the order of static initialisation.
    static TOpeners openers;
    return openers;
}

QWidget *TVarnellFormManager::AddForm(const std::function<QWidget *()> &create, const QString &caption)
{
    return Pager()->AddForm(create, caption);
}

void TVarnellFormManager::ShowTaskScheduler()
{
    required(Openers().TaskScheduler, QStringLiteral("The Task Scheduler"))(m_mainForm);
}

void TVarnellFormManager::ShowImportForm(const QString &schema, const QString &table)
{
    required(Openers().ImportForm, QStringLiteral("The import form"))(m_mainForm, schema, table);
}

void TVarnellFormManager::ShowExportForm(const QString &schema, const QString &table)
{
    required(Openers().ExportForm, QStringLiteral("The export form"))(m_mainForm, schema, table);
}

void TVarnellFormManager::ShowMergeForm()
{
    required(Openers().MergeForm, QStringLiteral("The merge form"))(m_mainForm);
}

void TVarnellFormManager::OpenImportTask(const QString &fileName)
{
    required(Openers().ImportTask, QStringLiteral("The import form"))(m_mainForm, fileName);
}

void TVarnellFormManager::OpenExportTask(const QString &fileName)
{
    required(Openers().ExportTask, QStringLiteral("The export form"))(m_mainForm, fileName);
}

void TVarnellFormManager::ShowLog()
{
    // The viewer lives on the stack; exec blocks until it closes, and the form is destroyed on
    // return.
    TLogViewerForm form(m_mainForm);
    form.LoadLog();
    form.exec();
}

void TVarnellFormManager::OpenTaskFile(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".ilt"), Qt::CaseSensitive))
        OpenImportTask(fileName);
    else if (fileName.endsWith(QLatin1String(".elt"), Qt::CaseSensitive))
        OpenExportTask(fileName);
}

void TVarnellFormManager::CreateBatchFile()
{
    required(Openers().BatchFile, QStringLiteral("The batch-file dialog"))(m_mainForm);
}

void TVarnellFormManager::ShowOptions()
{
    required(Openers().OptionsDialog, QStringLiteral("The options dialog"))(m_mainForm);
}
