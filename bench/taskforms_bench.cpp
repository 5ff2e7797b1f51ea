// Benchmark driver: runs an import or export task file through its form
// (offscreen), as a user who opens the task and presses Import or Export,
// logged on from the file's [SourceDB]. Prints the rows and the run's time.
// Used by taskforms_bench.sh, which runs the same task on the command line.
//
//   qv_taskforms_bench <task file (.ilt or .elt)>
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "lob/UConvertStatus.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "lob/UQuorvane.h"
#include "platform/Exceptions.h"
#include "shell/UMyIniFile.h"
#include "ui/taskforms/ULobExportForm.h"
#include "ui/taskforms/ULobImportForm.h"
#include "ui/taskforms/UProgressConvertOutputer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>

namespace {
template <class Form>
void run(Form &form, const QString &task, QPushButton *start)
{
    form.InitLists();
    form.LoadTask(task);
    form.show();
    QElapsedTimer timer;
    timer.start();
    start->click();
    std::printf("%s; form run %lld ms\n", qPrintable(form.memOutput->toPlainText().split('\n').constLast()),
                static_cast<long long>(timer.elapsed()));
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: qv_taskforms_bench <task file>\n");
        return 2;
    }
    try {
        const QString task = args[0];
        TVarnell *quorvane = TQuorvane::Instance();
        const QString type = TIniFile(task).ReadString(QStringLiteral("SourceDB"), QStringLiteral("DBType"), QString());
        auto *db = dynamic_cast<TMultipleProxyDBObjectFactory *>(quorvane->DBObjectFactory.get());
        auto *lob = dynamic_cast<TMultipleProxyLobObjectFactory *>(quorvane->LobObjectFactory.get());
        db->SetDBType(type);
        lob->SetDBType(type);
        if (!db->GetDBLogon()->LogonFromIni(task, QStringLiteral("SourceDB")))
            throw Exception(QStringLiteral("No logon from ") + task);
        if (task.endsWith(QStringLiteral(".ilt"))) {
            TLobImportForm form;
            run(form, task, form.btnImport);
        } else {
            TLobExportForm form;
            run(form, task, form.btnExport);
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    delete TApp::Instance();
    return 0;
}
