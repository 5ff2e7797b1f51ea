#pragma once
// Whole-file text reading and writing, file names and folder creation.
#include <QString>
#include <QtGlobal>

#include <memory>

class QFile;

// Nothing for an empty name; otherwise creates or empties the file and writes
// the text and CR LF in the locale's 8-bit encoding. Raises EInOutError.
void SaveTextToFile(const QString &text, const QString &fileName);
// SaveTextToFile with an empty text; "" on success, else the failure's message.
QString TryCreateFile(const QString &fileName);
// Every line of the text followed by CR LF: CR LF, lone CR and lone LF all
// end a line; a last line without an end gets one, an empty text stays empty.
QString WithCrLfLineEnds(const QString &text);
// The whole text (Unicode signature honoured, else UTF-8 when the bytes are
// valid UTF-8 and Windows-1252 when not), every line followed by CR LF. Raises EInOutError when the file
// cannot be read.
QString LoadTextFromFile(const QString &fileName);
// Writes bytes as the whole new content of fileName, aside first and put in
// place only when all of them are written, so a failed save leaves the older
// file. Raises EInOutError "Cannot write file <name>: <reason>".
void SaveWholeFile(const QString &fileName, const QByteArray &bytes);
// The same, but raises EInOutError when the bytes are not valid text in that
// encoding instead of replacing them (the text would not hold what the file does).
QString LoadValidTextFromFile(const QString &fileName);
// The whole text of a script exactly as its bytes stand: line ends kept, a
// Unicode signature honoured and removed, otherwise UTF-8, where a byte that
// is not UTF-8 stays itself (ScriptTextOf: a database's shell sends a
// script's bytes as they are). Raises EInOutError when the file cannot be
// read, the text after a UTF-16 or UTF-32 mark is not valid in that encoding,
// or it holds a NUL (named with its line: a client would end the script's
// text there).
QString LoadScriptFromFile(const QString &fileName);

// The same text a piece at a time (about a megabyte each), so a script of
// any size is read in bounded memory; each piece is checked as it is read.
class TScriptFileReader {
public:
    // Opens the file; raises EInOutError when it cannot be read.
    explicit TScriptFileReader(const QString &fileName);
    ~TScriptFileReader();
    TScriptFileReader(const TScriptFileReader &) = delete;
    TScriptFileReader &operator=(const TScriptFileReader &) = delete;

    // The next piece of text; empty at the end of the file.
    QString ReadPiece();

private:
    QString decodeNext();
    void refuseNul(const QString &piece, bool wide);

    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    QByteArray m_carry; // the first bytes of a character cut at the end of a piece
    bool m_started = false;
    bool m_wide = false; // a UTF-16 or UTF-32 mark
    bool m_done = false;
    qsizetype m_line = 1;
    bool m_lastCr = false;
};

// The low 32 bits of the file's size. Raises EInOutError for a missing file.
qint32 GetFileSizeByName(const QString &fileName);
// RemoveFileExt of the file-name part of the path.
QString GetFileBaseName(const QString &path);
// Removes the first occurrence of the extension text (from the last ".") from
// the name, case-sensitively: "a.txt.b.txt" gives "a.b.txt".
QString RemoveFileExt(const QString &fileName);
QString StripLeadingDot(const QString &ext);
// Creates every missing folder along the path; failures are ignored here.
void CreateFolderPath(const QString &path);
