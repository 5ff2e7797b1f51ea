// The importer's direct statements with a value above what an int length can
// hold: the value must be refused, never stored cut to its low 32 bits.
#include "lob/LobTestBackends.h"
#include "lob/ULobDirectStatement.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif

using namespace lobtest;

namespace {

// 4 GiB + 10 bytes of zeros that take no memory until read: the refusal must
// come before anything reads them.
class HugeValue {
public:
    // 2^32 + 10 bytes; a length cut to its low 32 bits would read as just 10.
    static constexpr qsizetype kSize = (qsizetype(1) << 32) + 10;
    HugeValue()
    {
#ifdef Q_OS_UNIX
        // An anonymous, read-only, unreserved mapping reads as zeros and commits no memory until
        // touched. Failure leaves m_data null.
        void *p = ::mmap(nullptr, size_t(kSize), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        m_data = p == MAP_FAILED ? nullptr : static_cast<const char *>(p);
#endif
    }
    ~HugeValue()
    {
#ifdef Q_OS_UNIX
        if (m_data)
            ::munmap(const_cast<char *>(m_data), size_t(kSize));
#endif
    }
    // Wraps the mapping without copying, so the array claims the full length.
    QByteArray Bytes() const
    {
        return QByteArray::fromRawData(m_data, kSize);
    }
    // False on non-Unix builds or when the mapping failed; the test then skips.
    bool Valid() const
    {
        return m_data != nullptr;
    }

private:
    const char *m_data = nullptr;
};

}

TEST(LobDirectStatement, AValueAboveFourGigabytesIsRefusedNotCut)
{
    static_assert(sizeof(qsizetype) == 8, "a 64-bit build");
    const HugeValue huge;
    if (!huge.Valid())
        GTEST_SKIP() << "cannot reserve 4 GiB of address space here";
    for (const Backend &b : testenv::backends({"SQLite", "PostgreSQL"})) { // the two with direct statements
        const QString dir = testenv::makeTempDir(QStringLiteral("huge"));
        auto conn = Connect(b, dir);
        const QString table = testenv::uniqueName(QStringLiteral("huge"));
        conn->ExecSQL(QStringLiteral("create table %1 (id integer, data %2, txt %3)")
                          .arg(table, QString::fromLatin1(b.blobType), QString::fromLatin1(b.clobType)));
        for (const QString column : {"data", "txt"}) {
            // Create gives null for a connection without direct statements, so the assertion fails
            // for such a backend.
            std::unique_ptr<TLobDirectStatement> statement = TLobDirectStatement::Create(conn.get());
            ASSERT_TRUE(statement) << b.label;
            // Placeholder gives the backend's own parameter marker for positions 1 and 2.
            statement->Prepare(QStringLiteral("insert into %1 (id, %2) values (%3, %4)")
                                   .arg(table, column, statement->Placeholder(1), statement->Placeholder(2)),
                               2);
            TLobDirectStatement::Param id, value;
            id.kind = TLobDirectStatement::Param::Integer;
            id.number = 1;
            value.kind = column == u"data" ? TLobDirectStatement::Param::Blob : TLobDirectStatement::Param::Text;
            value.value = huge.Bytes();
            // Both the blob and the text column must refuse the oversized value.
            EXPECT_THROW(statement->Execute({id, value}), EDatabaseError) << b.label << " " << column.toStdString();
        }
        TUniQuery q(conn.get());
        q.SetSQL(QStringLiteral("select count(*) from ") + table);
        q.Open();
        // A count of zero shows that no row, including one holding a 10-byte remainder, was
        // inserted.
        EXPECT_EQ(q.Fields()[0].AsInteger(), 0) << b.label << ": a cut value was stored";
        q.Close();
        conn->ExecSQL(QStringLiteral("drop table ") + table);
    }
}
