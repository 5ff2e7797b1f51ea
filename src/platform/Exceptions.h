#pragma once
// The program's failure types. Every failure carries the message text shown to
// the user or written to a log.
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    ~Exception() override = default;
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
    // Class name as it appears in error reports ("Exception", "EAbort", ...).
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Silent abort: callers unwind without reporting anything.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    explicit EAbort(QString message) : Exception(std::move(message)) {}
    QString className() const override { return QStringLiteral("EAbort"); }
};

// A command refused for a reason the user can act on (bytes that are not
// text, source that is not well-formed): told in a warning box, not handed
// to the error report as a fault of the program.
class ERefusal : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("ERefusal"); }
};

// File errors (open, read, write, create).
class EInOutError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EInOutError"); }
};

// Errors of the data-access layer: connection, statement, parameter.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EDatabaseError"); }
};

// The program's memory (under its limit) could not hold a row the database
// sent: the connection stands, but the rest of the statement's rows are lost.
class EValueOutOfMemory : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Marks a failure that no later record of a run can escape: the connection
// is gone, the database or the disk is full or damaged, or the database
// rolled the open transaction back by itself. A record loop stops at once on
// it instead of failing every remaining record the same way.
class ERunFatal {
public:
    virtual ~ERunFatal() = default;
};

class EFatalDatabaseError : public EDatabaseError, public ERunFatal {
public:
    using EDatabaseError::EDatabaseError;
};

class EFatalInOutError : public EInOutError, public ERunFatal {
public:
    using EInOutError::EInOutError;
};

inline bool IsRunFatal(const std::exception &error)
{
    return dynamic_cast<const ERunFatal *>(&error) != nullptr;
}

// Text that does not convert to the expected value (numbers, dates).
class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EConvertError"); }
};

// Calling an operation that the class leaves abstract.
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception(QStringLiteral("Abstract Error")) {}
    QString className() const override { return QStringLiteral("EAbstractError"); }
};
