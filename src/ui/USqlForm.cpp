/*
 * Holds one plain-text SQL editor that fills the widget without margins; SetSqlText replaces the
 * whole text and GetSqlText reads it back as typed.
 */
#include "ui/USqlForm.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TSqlForm::TSqlForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SqlForm"));
    SqlEditor = new QPlainTextEdit(this);
    SqlEditor->setObjectName(QStringLiteral("SqlEditor"));
    SqlEditor->setAccessibleName(QStringLiteral("SQL"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SqlEditor);
}

void TSqlForm::SetSqlText(const QString &text)
{
    SqlEditor->setPlainText(text);
}

QString TSqlForm::GetSqlText() const
{
    return SqlEditor->toPlainText();
}

void TSqlForm::actRunSqlExecute() {}
