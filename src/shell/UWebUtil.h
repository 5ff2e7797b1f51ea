#pragma once
// The program's small web side: the maker's web site (a setting, so tests aim
// it at a local server), an HTTP GET and a multipart POST. Requests run
// asynchronously on Qt Network; the blocking forms wait in a local event loop
// (the windows keep painting) and give up after a time-out.
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

constexpr int DefaultWebTimeoutMs = 20000;

// The value "WebSite" under Software\Kelvaron\Quorvane, ending with "/";
// "https://www.kelvaron.com/" when it is not set. Read without writing.
QString GetMakerWebSite();
// The maker's web site followed by a path ("versioncheck.php?...").
QUrl GetMakerUrl(const QString &path);

// The body of a GET, decoded as the system's 8-bit text, when the reply is
// 200; "" for any other status. Raises Exception when the request fails
// (refused, unreachable, timed out).
QString GetUrlText(const QUrl &url, int timeoutMs = DefaultWebTimeoutMs);
// The same without waiting: done gets the body ("" unless 200) and, when the
// request failed, its error text. done runs on context's thread, never after
// context is gone.
void GetUrlTextAsync(const QUrl &url, QObject *context,
                     std::function<void(const QString &body, const QString &error)> done,
                     int timeoutMs = DefaultWebTimeoutMs);

struct THttpResult {
    int status = 0;  // the HTTP status; 0 when no reply came
    QByteArray body; // what arrived of the reply body
    QString error;   // empty when the request succeeded with a 2xx status
    bool ok() const { return error.isEmpty(); }
};

// A multipart/form-data POST of name=value entries in order. An entry whose
// name holds "screenshot" (any case) is a file part with the file's content;
// the others are UTF-8 text fields. Raises EInOutError naming a file part's
// file when it cannot be read; other failures come back in the result.
THttpResult PostMultipart(const QUrl &url, const QList<QPair<QString, QString>> &entries,
                          int timeoutMs = DefaultWebTimeoutMs);
// The content type of a file part from its path: "mime/jpeg", "mime/gif" or "mime/png".
QString FilePartContentType(const QString &path);
