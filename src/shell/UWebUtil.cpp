/*
 * HTTP helpers on QNetworkAccessManager. requestFor gives each request a transfer timeout and a
 * redirect policy. statusOf and errorOf turn a finished reply into a status and an error text.
 * waitFor blocks in a local event loop for the synchronous calls. GetUrlText and PostMultipart
 * wait that way, while GetUrlTextAsync hands the body and error to a callback run in the context
 * object's thread. The maker site comes from a registry value, with a built-in default.
 */
#include "shell/UWebUtil.h"

#include "platform/Exceptions.h"
#include "platform/URegistry.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <memory>

namespace {
int statusOf(QNetworkReply *reply)
{
    // A reply without an HTTP status, such as a connection failure, gives 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString systemText(const QByteArray &bytes)
{
    QStringDecoder decode(QStringConverter::System);
    // The body is decoded with the system's encoding, not as UTF-8.
    return decode(bytes);
}

QNetworkRequest requestFor(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // Redirects are followed except those that go from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// An error text of a finished reply, empty when it came with a 2xx status.
QString errorOf(QNetworkReply *reply, const QUrl &url)
{
    const int status = statusOf(reply);
    // Cancel and timeout codes are both reported as a timeout, and they are checked before the
    // status is looked at.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        return QStringLiteral("The request to %1 timed out.").arg(url.toDisplayString());
    if (status == 0)
        return QStringLiteral("The request to %1 failed: %2").arg(url.toDisplayString(), reply->errorString());
    if (status < 200 || status > 299)
        return QStringLiteral("The request to %1 failed: HTTP %2 %3")
            .arg(url.toDisplayString())
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    return QString();
}

// Waits for the reply in a local event loop.
void waitFor(QNetworkReply *reply)
{
    if (reply->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // User input is held back while waiting, so clicks cannot start other work during the request;
    // other events still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
}

QString GetMakerWebSite()
{
    QString site;
    TRegistry registry;
    // A missing key or a blank WebSite value falls back to the built-in site.
    if (registry.OpenKeyReadOnly(QStringLiteral("Software\\Kelvaron\\Quorvane")))
        site = registry.ReadString(QStringLiteral("WebSite")).trimmed();
    if (site.isEmpty())
        site = QStringLiteral("https://www.kelvaron.com/");
    // A trailing slash is ensured so that GetMakerUrl can append a relative path directly.
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    return site;
}

QUrl GetMakerUrl(const QString &path)
{
    return QUrl(GetMakerWebSite() + path);
}

QString GetUrlText(const QUrl &url, int timeoutMs)
{
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(requestFor(url, timeoutMs)));
    waitFor(reply.get());
    const int status = statusOf(reply.get());
    // Only a reply without an HTTP status raises. Any status other than 200, including other 2xx
    // codes and errors such as 404, gives an empty text.
    if (status == 0)
        throw Exception(errorOf(reply.get(), url));
    return status == 200 ? systemText(reply->readAll()) : QString();
}

void GetUrlTextAsync(const QUrl &url, QObject *context,
                     std::function<void(const QString &body, const QString &error)> done, int timeoutMs)
{
    // The manager is parented to the context, so it is destroyed with the context if the reply
    // never finishes; once the reply finishes, both are deleted later.
    auto *manager = new QNetworkAccessManager(context);
    QNetworkReply *reply = manager->get(requestFor(url, timeoutMs));
    // The lambda is tied to the context, so it never runs if the context is destroyed first.
    QObject::connect(reply, &QNetworkReply::finished, context, [manager, reply, url, done = std::move(done)] {
        const int status = statusOf(reply);
        const QString body = status == 200 ? systemText(reply->readAll()) : QString();
        // As in GetUrlText, a non-200 status gives an empty body and no error, so callers see an
        // empty successful reply.
        const QString error = status == 0 ? errorOf(reply, url) : QString();
        reply->deleteLater();
        manager->deleteLater();
        done(body, error);
    });
}

QString FilePartContentType(const QString &path)
{
    const QString lower = path.toLower();
    if (lower.contains(QLatin1String("jpg")))
        return QStringLiteral("mime/jpeg");
    if (lower.contains(QLatin1String("gif")))
        return QStringLiteral("mime/gif");
    return QStringLiteral("mime/png");
}

THttpResult PostMultipart(const QUrl &url, const QList<QPair<QString, QString>> &entries, int timeoutMs)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // owner deletes the multipart if reading a file throws before the post takes it over.
    std::unique_ptr<QHttpMultiPart> owner(multi);
    for (const auto &[name, value] : entries) {
        QHttpPart part;
        // Any entry whose name contains "screenshot", in any letter case, is treated as a file
        // path and uploaded with the file's contents.
        if (name.toLower().contains(QLatin1String("screenshot"))) {
            QFile file(value);
            if (!file.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Can not read \"%1\": %2").arg(value, file.errorString()));
            part.setHeader(QNetworkRequest::ContentTypeHeader, FilePartContentType(value));
            part.setHeader(
                QNetworkRequest::ContentDispositionHeader,
                QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, QFileInfo(value).fileName()));
            part.setBody(file.readAll());
        } else {
            part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=UTF-8"));
            part.setRawHeader("Content-Transfer-Encoding", "8bit");
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(name));
            part.setBody(value.toUtf8());
        }
        multi->append(part);
    }
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.post(requestFor(url, timeoutMs), multi));
    // After the post, ownership moves to the reply: release stops the unique_ptr, and parenting to
    // the reply deletes the multipart along with the reply.
    owner.release();
    multi->setParent(reply.get());
    waitFor(reply.get());
    THttpResult result;
    result.status = statusOf(reply.get());
    result.body = reply->readAll();
    // Unlike GetUrlText, this never raises for a failed request: a status of 0 or a non-2xx status
    // shows only in result.error.
    result.error = errorOf(reply.get(), url);
    return result;
}
