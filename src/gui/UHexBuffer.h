#pragma once
// The bytes behind the hex editor: a piece table over the loaded value and
// append-only buffers, so an edit in a 100 MB value costs a few pieces, not a
// copy. Every edit is one undo step; modified means "differs from the state
// last loaded or marked clean", so undoing back to it clears the flag.
#include <QByteArray>
#include <memory>
#include <vector>

class THexBuffer {
public:
    THexBuffer();

    // Replaces the whole content; it counts as unmodified, undo is cleared.
    void SetData(const QByteArray &data);
    QByteArray Data() const;
    qint64 Size() const { return m_size; }

    // Bytes [offset, offset + count) clipped to the data.
    QByteArray Read(qint64 offset, qint64 count) const;
    // True when the byte at offset comes from an edit (not the loaded value).
    bool IsChanged(qint64 offset) const;
    // Bytes handed out by Read since the last reset (tests bound the work of painting).
    qint64 BytesRead() const { return m_bytesRead; }
    void ResetBytesRead() { m_bytesRead = 0; }
    size_t PieceCount() const { return m_pieces.size(); }

    // Each is one undo step.
    void Insert(qint64 offset, const QByteArray &bytes);
    void Remove(qint64 offset, qint64 count);
    void Replace(qint64 offset, qint64 count, const QByteArray &bytes);
    // Replaces the whole content as one undo step (Replace All builds its result in one pass).
    void ReplaceContent(const QByteArray &bytes);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    void Undo();
    void Redo();
    bool IsModified() const { return m_state != m_cleanState; }
    void SetClean() { m_cleanState = m_state; }
    // Modified until marked clean again, whatever undo does.
    void MarkModified() { m_cleanState = ~quint64(0); }

    // First offset p >= from with the pattern at p ending at or before last
    // (inclusive); -1 when none. With ignoreCase the ASCII letters A-Z and
    // a-z match either case; every other byte matches only itself.
    qint64 Find(const QByteArray &pattern, bool ignoreCase, qint64 from, qint64 last) const;

    // The search above over plain bytes.
    static qint64 FindIn(const char *data, qint64 size, const QByteArray &pattern, bool ignoreCase, qint64 from);
    // Every match from `from` on replaced, left to right, a replacement never
    // searched again; one pass over the data. count gets the number of matches.
    static QByteArray ReplaceAllIn(const QByteArray &data, const QByteArray &pattern, bool ignoreCase,
                                   const QByteArray &replacement, qint64 from, qint64 *count);

private:
    struct Piece {
        int buffer; // 0: the loaded value
        qint64 start;
        qint64 length;
    };
    // One edit: the pieces from `first` on that it took out and put in. An
    // undo step holds only these, so a long edit session stays small.
    struct Step {
        size_t first;
        std::vector<Piece> removed;
        std::vector<Piece> inserted;
        quint64 stateBefore, stateAfter;
    };
    void apply(const Step &step, bool forward);
    void record(Step step);
    void recount();
    // Index of the piece holding offset and the offset where it starts.
    size_t locate(qint64 offset, qint64 *pieceStart) const;
    // A view of the whole content, contiguous (copied only when edited).
    QByteArray contiguous() const;

    std::vector<std::shared_ptr<QByteArray>> m_buffers; // [0] loaded, [1] typed bytes, then whole replacements
    std::vector<Piece> m_pieces;
    std::vector<qint64> m_starts; // start offset of each piece
    qint64 m_size = 0;
    std::vector<Step> m_undo, m_redo;
    quint64 m_state = 0, m_cleanState = 0, m_nextState = 1;
    mutable qint64 m_bytesRead = 0;
    // The edited content made contiguous for searching, kept for its state.
    mutable QByteArray m_flat;
    mutable quint64 m_flatState = ~quint64(0);
};
