// The host-key question of the interactive program: its text, and that only
// OK accepts the key.
#include "db/USSHConnection.h"
#include "support/ScriptedPrompts.h"
#include "ui/logon/USSHHostKeyQuestion.h"

#include <QtTest>

// Checks that the question installed by InstallSSHHostKeyQuestion shows the given text under the
// title "Confirm" with OK and Cancel, Cancel being the default. The answers are taken in the order
// they were scripted: OK yields true, Cancel yields false.
class SSHHostKeyQuestionTest : public QObject {
    Q_OBJECT
private slots:
    void okAcceptsAndCancelRefuses()
    {
        // Before installation no question is set, so an empty function is the starting state.
        QVERIFY(!TSSHConnection::HostKeyQuestion());
        InstallSSHHostKeyQuestion();
        const auto question = TSSHConnection::HostKeyQuestion();
        QVERIFY(question);
        const QString text = QStringLiteral("The authenticity of server can not be verified.\r\nKey length: 256 bits.");
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Ok);
        prompts->ExpectQuestion(QMessageBox::Cancel);
        QVERIFY(question(text));
        QVERIFY(!question(text));
        QCOMPARE(prompts->Calls.size(), 2);
        const TPromptCall &call = prompts->Calls.at(0);
        QCOMPARE(call.title, QStringLiteral("Confirm"));
        QCOMPARE(call.text, text);
        QCOMPARE(call.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(call.defaultButton, QMessageBox::Cancel);
        QVERIFY(prompts->Unexpected.isEmpty());
        // Clears the question again, restoring the state checked at the start.
        TSSHConnection::SetHostKeyQuestion({});
    }
};

QTEST_MAIN(SSHHostKeyQuestionTest)
#include "sshhostkeyquestion_test.moc"
