// The host-key question of the interactive program: its text, and that only
// OK accepts the key.
#include "db/USSHConnection.h"
#include "ui/USSHHostKeyQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class SSHHostKeyQuestionTest : public QObject {
    Q_OBJECT
private:
    // Answers the next modal box with the given button and keeps its text.
    void answerWith(QMessageBox::StandardButton button, QString *seen)
    {
        QTimer::singleShot(0, this, [button, seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            *seen = box->text();
            box->button(button)->click();
        });
    }

private slots:
    void okAcceptsAndCancelRefuses()
    {
        QVERIFY(!TSSHConnection::HostKeyQuestion());
        InstallSSHHostKeyQuestion();
        const auto question = TSSHConnection::HostKeyQuestion();
        QVERIFY(question);
        const QString text = QStringLiteral("The authenticity of server can not be verified.\r\nKey length: 256 bits.");
        QString seen;
        answerWith(QMessageBox::Ok, &seen);
        QVERIFY(question(text));
        QCOMPARE(seen, text);
        answerWith(QMessageBox::Cancel, &seen);
        QVERIFY(!question(text));
        TSSHConnection::SetHostKeyQuestion({});
    }
};

QTEST_MAIN(SSHHostKeyQuestionTest)
#include "sshhostkeyquestion_test.moc"
