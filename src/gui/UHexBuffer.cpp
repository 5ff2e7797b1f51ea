/*
 * Keeps the editable bytes as a piece table. Each Piece names a range in one of the shared
 * buffers, and m_starts holds the running offset of each piece. Every edit becomes a Step that
 * swaps one run of pieces: apply plays it forward for an edit or redo and backward for an undo.
 * State numbers decide whether the content is modified and whether the cached flat copy is
 * current, without comparing bytes. Searches go through TFinder: Qt's matcher when case matters,
 * or a mask scan screened sixteen positions at a time when it does not.
 */
#include "gui/UHexBuffer.h"

#include <QByteArrayMatcher>
#include <algorithm>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Index of the buffer that collects typed and pasted bytes. Bytes are only ever appended to it, so
// the ranges held by existing pieces and undo steps keep pointing at the same bytes.
constexpr int kAddBuffer = 1;

// Only A-Z are folded, so every byte outside them, including all bytes above 0x7F, stays as it is.
unsigned char asciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// One pattern, prepared once. Case-sensitive: Qt's matcher. Ignoring case:
// each pattern byte is lower-cased and gets a mask, 0x20 for a letter and 0
// otherwise, so a data byte x matches it exactly when (x | mask) == byte:
// a letter matches either case, every other byte (0x40 and 0x60, 0xC1 and
// 0xE1 among them) only itself. Sixteen positions at a time are screened on
// the first and last pattern byte; only the survivors are compared whole.
class TFinder {
public:
    // m_matcher is built in both modes but only used when case matters; the lower-cased bytes and
    // masks are filled only for ignoreCase.
    TFinder(const QByteArray &pattern, bool ignoreCase)
        : m_n(pattern.size()), m_ignoreCase(ignoreCase), m_matcher(pattern)
    {
        if (!ignoreCase)
            return;
        m_bytes.resize(size_t(m_n));
        m_masks.resize(size_t(m_n));
        for (qint64 i = 0; i < m_n; ++i) {
            const unsigned char c = asciiLower(static_cast<unsigned char>(pattern[i]));
            m_bytes[size_t(i)] = c;
            m_masks[size_t(i)] = (c >= 'a' && c <= 'z') ? 0x20 : 0;
        }
    }

    qint64 indexIn(const char *data, qint64 size, qint64 from) const
    {
        // An empty pattern, a negative start or too little room gives -1; for example size 10,
        // pattern 4, from 7 gives 11 > 10.
        if (m_n == 0 || from < 0 || from + m_n > size)
            return -1;
        if (!m_ignoreCase)
            return m_matcher.indexIn(data, size, from);
        const auto *d = reinterpret_cast<const unsigned char *>(data);
        qint64 pos = from;
#if defined(__SSE2__)
        const __m128i first = _mm_set1_epi8(char(m_bytes.front())), firstMask = _mm_set1_epi8(char(m_masks.front()));
        const __m128i last = _mm_set1_epi8(char(m_bytes.back())), lastMask = _mm_set1_epi8(char(m_masks.back()));
        // A block tests starts pos..pos+15, whose last bytes reach pos+15+m_n-1, so it runs while
        // pos+16+m_n-1 <= size; with size 20 and m_n 4 only pos 0 qualifies, and the tail loop
        // resumes at 16.
        for (; pos + 16 + m_n - 1 <= size; pos += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + pos));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + pos + m_n - 1));
            // Bit k is set when position pos+k matches both the first and the last pattern byte.
            unsigned candidates = unsigned(_mm_movemask_epi8(_mm_and_si128(
                _mm_cmpeq_epi8(_mm_or_si128(a, firstMask), first), _mm_cmpeq_epi8(_mm_or_si128(b, lastMask), last))));
            // The lowest set bit is taken first and then cleared, so candidates are checked in
            // ascending order and the first full match is the leftmost.
            for (; candidates; candidates &= candidates - 1) {
                const qint64 at = pos + __builtin_ctz(candidates);
                if (matchesAt(d + at))
                    return at;
            }
        }
#endif
        // Finishes the positions the block loop could not cover, or all of them without SSE2.
        for (; pos + m_n <= size; ++pos)
            if (matchesAt(d + pos))
                return pos;
        return -1;
    }

private:
    // Compares every byte, including the first and last already screened, under the same (x |
    // mask) == byte rule.
    bool matchesAt(const unsigned char *d) const
    {
        for (size_t i = 0; i < m_bytes.size(); ++i)
            if ((d[i] | m_masks[i]) != m_bytes[i])
                return false;
        return true;
    }

    qint64 m_n;
    bool m_ignoreCase;
    QByteArrayMatcher m_matcher;
    std::vector<unsigned char> m_bytes, m_masks;
};

} // namespace

// Both fixed buffers exist from the start, so kAddBuffer is a valid index even before SetData;
// with no pieces the size is 0.
THexBuffer::THexBuffer()
{
    m_buffers.push_back(std::make_shared<QByteArray>());
    m_buffers.push_back(std::make_shared<QByteArray>());
}

void THexBuffer::SetData(const QByteArray &data)
{
    // All buffers and history are dropped together, because the old steps' buffer indices mean
    // nothing against the new buffers.
    m_buffers.clear();
    m_buffers.push_back(std::make_shared<QByteArray>(data));
    m_buffers.push_back(std::make_shared<QByteArray>());
    m_pieces.clear();
    // Empty data leaves no pieces, so no piece ever has zero length.
    if (!data.isEmpty())
        m_pieces.push_back({0, 0, data.size()});
    m_undo.clear();
    m_redo.clear();
    // A number never used before, so neither an old step nor the old flat copy can match it, and
    // it becomes the clean state.
    m_state = m_cleanState = m_nextState++;
    m_flat.clear();
    m_flatState = ~quint64(0);
    recount();
}

// Must run after every change to m_pieces, because locate, Read, IsChanged and Replace index
// m_starts as if it matched the piece list.
void THexBuffer::recount()
{
    m_starts.resize(m_pieces.size());
    qint64 at = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        m_starts[i] = at;
        at += m_pieces[i].length;
    }
    m_size = at;
}

size_t THexBuffer::locate(qint64 offset, qint64 *pieceStart) const
{
    // upper_bound finds the first piece starting after offset, and the one before it holds offset.
    // With starts {0,5,9} and offset 5, it lands on index 2, giving piece 1 starting at 5. With no
    // pieces, the result is index 0 and start m_size.
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    const size_t index = it == m_starts.begin() ? 0 : size_t(it - m_starts.begin() - 1);
    if (pieceStart)
        *pieceStart = index < m_starts.size() ? m_starts[index] : m_size;
    return index;
}

QByteArray THexBuffer::Read(qint64 offset, qint64 count) const
{
    // Out-of-range requests are clipped, so they come back shorter or empty rather than failing.
    offset = std::clamp<qint64>(offset, 0, m_size);
    count = std::clamp<qint64>(count, 0, m_size - offset);
    QByteArray out;
    out.reserve(count);
    qint64 start = 0;
    for (size_t i = locate(offset, &start); i < m_pieces.size() && out.size() < count; ++i) {
        const Piece &piece = m_pieces[i];
        // Only the first piece is entered part-way; for each later piece offset + out.size()
        // equals its start, so inPiece is 0.
        const qint64 inPiece = std::max<qint64>(0, offset + out.size() - m_starts[i]);
        const qint64 take = std::min(piece.length - inPiece, count - out.size());
        out.append(m_buffers[piece.buffer]->constData() + piece.start + inPiece, take);
    }
    m_bytesRead += out.size();
    return out;
}

bool THexBuffer::IsChanged(qint64 offset) const
{
    if (offset < 0 || offset >= m_size)
        return false;
    // Any buffer but 0 (typed bytes or a whole replacement) counts as changed, even when its bytes
    // equal the loaded ones.
    return m_pieces[locate(offset, nullptr)].buffer != 0;
}

QByteArray THexBuffer::Data() const
{
    return contiguous();
}

QByteArray THexBuffer::contiguous() const
{
    if (m_pieces.empty())
        return QByteArray();
    // A single piece spanning a whole buffer is returned as that buffer, sharing it through Qt's
    // implicit sharing.
    if (m_pieces.size() == 1) {
        const Piece &piece = m_pieces.front();
        const QByteArray &buffer = *m_buffers[piece.buffer];
        if (piece.start == 0 && piece.length == buffer.size())
            return buffer; // shared, no copy
    }
    // m_flat is rebuilt only when the state number moved, so repeated searches on one state
    // flatten once.
    if (m_flatState != m_state) { // one copy per edited state, not one per search
        m_flat.clear();
        m_flat.reserve(m_size);
        for (const Piece &piece : m_pieces)
            m_flat.append(m_buffers[piece.buffer]->constData() + piece.start, piece.length);
        m_flatState = m_state;
    }
    return m_flat;
}

void THexBuffer::apply(const Step &step, bool forward)
{
    // Forward swaps removed for inserted at step.first, and backward does the reverse. The pieces
    // before first are untouched, so the same index holds either way. The undo and redo stacks
    // must be applied in order for the piece list to match what each step saw.
    const std::vector<Piece> &out = forward ? step.removed : step.inserted;
    const std::vector<Piece> &in = forward ? step.inserted : step.removed;
    const auto at = m_pieces.begin() + qsizetype(step.first);
    m_pieces.erase(at, at + qsizetype(out.size()));
    m_pieces.insert(m_pieces.begin() + qsizetype(step.first), in.begin(), in.end());
    m_state = forward ? step.stateAfter : step.stateBefore;
    recount();
}

void THexBuffer::record(Step step)
{
    // Every recorded edit gets a fresh state number. Modification is therefore judged by state,
    // not content: undoing back to the clean state clears it, but retyping the same bytes does
    // not.
    step.stateBefore = m_state;
    step.stateAfter = m_nextState++;
    apply(step, true);
    m_undo.push_back(std::move(step));
    // A new edit after an undo discards the undone steps.
    m_redo.clear();
}

void THexBuffer::Replace(qint64 offset, qint64 count, const QByteArray &bytes)
{
    offset = std::clamp<qint64>(offset, 0, m_size);
    count = std::clamp<qint64>(count, 0, m_size - offset);
    // Nothing to remove or add: no undo step is recorded.
    if (count == 0 && bytes.isEmpty())
        return;
    const qint64 end = offset + count;
    const size_t n = m_pieces.size();
    // The pieces the edit touches: [first, last).
    const size_t first = offset >= m_size ? n : locate(offset, nullptr);
    // last is the first piece starting at or after end; in the example, index 2, so pieces 0 and 1
    // are removed.
    size_t last = size_t(std::lower_bound(m_starts.begin(), m_starts.end(), end) - m_starts.begin());
    // Keeps a piece that offset splits among the removed ones.
    if (first < n && m_starts[first] < offset)
        last = std::max(last, first + 1);
    Step step{first, {m_pieces.begin() + qsizetype(first), m_pieces.begin() + qsizetype(last)}, {}, 0, 0};
    if (first < last && m_starts[first] < offset) {
        const Piece &left = m_pieces[first];
        // The part of the first piece before offset survives; in the example, 3 bytes of piece 0.
        step.inserted.push_back({left.buffer, left.start, offset - m_starts[first]});
    }
    if (!bytes.isEmpty()) {
        QByteArray &add = *m_buffers[kAddBuffer];
        // A candidate for merging exists only when the edit starts on a piece boundary and there
        // is a piece before it.
        const Piece *prev = step.inserted.empty() && first > 0 ? &m_pieces[first - 1] : nullptr;
        // Merging applies only if the previous piece ends exactly at the add buffer's end, so the
        // new bytes will follow it in the buffer. The step then also swaps out that piece and
        // starts one index earlier, so the piece count does not grow per keystroke, while each
        // keystroke remains its own undo step.
        if (prev && prev->buffer == kAddBuffer && prev->start + prev->length == add.size()) {
            // Typing on: the previous typed piece grows instead of a new one.
            step.removed.insert(step.removed.begin(), *prev);
            step.inserted.push_back({kAddBuffer, prev->start, prev->length + bytes.size()});
            step.first = first - 1;
        } else {
            step.inserted.push_back({kAddBuffer, add.size(), bytes.size()});
        }
        // Appended after the piece is built, because the piece's start was taken from the size
        // before appending.
        add.append(bytes);
    }
    if (first < last) {
        const Piece &right = m_pieces[last - 1];
        const qint64 rightEnd = m_starts[last - 1] + right.length;
        // The tail of the last touched piece after end survives; in the example, rightEnd 9 leaves
        // 2 bytes of piece 1, and the size goes from 12 to 10.
        if (end < rightEnd)
            step.inserted.push_back({right.buffer, right.start + (end - m_starts[last - 1]), rightEnd - end});
    }
    record(std::move(step));
}

void THexBuffer::Insert(qint64 offset, const QByteArray &bytes)
{
    Replace(offset, 0, bytes);
}

void THexBuffer::Remove(qint64 offset, qint64 count)
{
    Replace(offset, count, QByteArray());
}

void THexBuffer::ReplaceContent(const QByteArray &bytes)
{
    // Every current piece is removed, and a new buffer is appended rather than overwriting any, so
    // undo still finds the old bytes. Empty bytes leave no pieces.
    Step step{0, m_pieces, {}, 0, 0};
    if (!bytes.isEmpty()) {
        m_buffers.push_back(std::make_shared<QByteArray>(bytes));
        step.inserted.push_back({int(m_buffers.size() - 1), 0, bytes.size()});
    }
    record(std::move(step));
}

void THexBuffer::Undo()
{
    if (m_undo.empty())
        return;
    // The step moves to the redo stack, so Undo and Redo walk one history in strict stack order.
    apply(m_undo.back(), false);
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
}

void THexBuffer::Redo()
{
    if (m_redo.empty())
        return;
    apply(m_redo.back(), true);
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
}

qint64 THexBuffer::FindIn(const char *data, qint64 size, const QByteArray &pattern, bool ignoreCase, qint64 from)
{
    // The pattern tables are prepared anew on every call.
    return TFinder(pattern, ignoreCase).indexIn(data, size, from);
}

qint64 THexBuffer::Find(const QByteArray &pattern, bool ignoreCase, qint64 from, qint64 last) const
{
    // last is clamped to the final byte, and only last + 1 bytes are searched, so a match cannot
    // end after last. With size 10, a 3-byte pattern from 8 gives 11 > 10 and returns -1; an empty
    // buffer makes last -1 and always returns -1.
    last = std::min(last, m_size - 1);
    if (pattern.isEmpty() || from < 0 || from + pattern.size() > last + 1)
        return -1;
    const QByteArray data = contiguous();
    return FindIn(data.constData(), last + 1, pattern, ignoreCase, from);
}

QByteArray THexBuffer::ReplaceAllIn(const QByteArray &data, const QByteArray &pattern, bool ignoreCase,
                                    const QByteArray &replacement, qint64 from, qint64 *count)
{
    *count = 0;
    QByteArray out;
    qint64 copied = 0;
    // One finder serves the whole pass. Each search resumes at at + pattern.size(), so matches
    // never overlap and inserted text is never searched. For example, "aaaa" with pattern "aa"
    // matches at 0 and 2, giving a count of 2. An empty pattern finds nothing, so count stays 0.
    const TFinder finder(pattern, ignoreCase);
    for (qint64 at = finder.indexIn(data.constData(), data.size(), from); at >= 0;
         at = finder.indexIn(data.constData(), data.size(), at + pattern.size())) {
        if (*count == 0)
            out.reserve(data.size());
        out.append(data.constData() + copied, at - copied);
        out.append(replacement);
        copied = at + pattern.size();
        ++*count;
    }
    // No match returns the input itself, with no copy built.
    if (*count == 0)
        return data;
    out.append(data.constData() + copied, data.size() - copied);
    return out;
}
