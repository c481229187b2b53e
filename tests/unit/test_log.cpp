// SPDX-License-Identifier: MIT

#include "files/FileSystem.h"
#include "files/NativePath.h"
#include "log/Log.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

namespace {

using namespace std::chrono;

// A moment given in UTC.
system_clock::time_point At(int year, int month, int day, int h, int m, int s, int ms)
{
    constexpr qint64 UnixEpochDay = 2440588; // 1970-01-01 as a Julian day
    const qint64 days = QDate(year, month, day).toJulianDay() - UnixEpochDay;
    return system_clock::from_time_t(std::time_t(days * 86400 + h * 3600 + m * 60 + s)) + milliseconds(ms);
}

std::string Line(system_clock::time_point when, const char *format, ...) __attribute__((format(printf, 2, 3)));
std::string Line(system_clock::time_point when, const char *format, ...)
{
    char buffer[LogLineBufferSize];
    va_list args;
    va_start(args, format);
    const std::size_t length = FormatLogLine(buffer, when, format, args);
    va_end(args);
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer, length);
}

class TimeZone
{
public:
    explicit TimeZone(const char *zone) { Set(zone); }
    ~TimeZone() { Set("UTC"); }

private:
    static void Set(const char *zone)
    {
        qputenv("TZ", zone);
        tzset();
    }
};

// The log file's lines, each ended in "\n" as the logger wrote them: the
// file ends its lines the system's way.
std::string ReadFile(const FilePath &path)
{
    QFile file(DecodePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    std::string content = file.readAll().toStdString();
    const std::string_view end = SystemLineEnd();
    std::string lines;
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t next = content.find(end, at);
        if (next == std::string::npos) {
            lines += content.substr(at);
            break;
        }
        lines += content.substr(at, next - at) + '\n';
        at = next + end.size();
    }
    return lines;
}

// A fresh logger for each test, ended again afterwards.
class Logger : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CLog::Destroy();
        log = CLog::Instance();
        log->OnLog = [this](const char *line) { received.emplace_back(line); };
    }
    void TearDown() override { CLog::Destroy(); }

    FilePath Path(const char *name) const { return EncodePath(dir.filePath(QString::fromLatin1(name))); }

    QTemporaryDir dir;
    CLog *log = nullptr;
    std::vector<std::string> received;
};

} // namespace

TEST(LogLine, PrefixIsLocalTimeToTheMillisecond)
{
    TimeZone utc("UTC");
    EXPECT_EQ(Line(At(2019, 11, 4, 8, 7, 9, 45), "Application started"),
              "2019-11-04 08:07:09.045 Application started\n");
    EXPECT_EQ(Line(At(2021, 3, 5, 23, 59, 59, 7), "%s=%d", "x", 5), "2021-03-05 23:59:59.007 x=5\n");
    EXPECT_EQ(Line(At(2021, 3, 5, 0, 0, 0, 999), "%s", ""), "2021-03-05 00:00:00.999 \n");
    TimeZone east("XYZ-2");
    EXPECT_EQ(Line(At(2021, 12, 31, 23, 0, 0, 0), "late"), "2022-01-01 01:00:00.000 late\n");
}

TEST(LogLine, MessageIsCutAt998Characters)
{
    const auto when = At(2020, 1, 2, 3, 4, 5, 6);
    const std::string fits(998, 'a');
    std::string line = Line(when, "%s", fits.c_str());
    EXPECT_EQ(line.size(), 24u + 998u + 1u);
    EXPECT_EQ(line.substr(24), fits + "\n");

    const std::string longer = fits + "bcd";
    line = Line(when, "%s", longer.c_str());
    EXPECT_EQ(line.size(), 1023u);
    EXPECT_EQ(line.substr(24), fits + "\n");
}

TEST(LogLine, ControlCharactersAreWrittenOutSoThatAMessageIsOneLine)
{
    const auto when = At(2020, 1, 2, 3, 4, 5, 6);
    // A folder name with a forged line in it, as another user could make one.
    EXPECT_EQ(Line(when, "saved to %s", "/tmp/x\n2026-12-25 09:00:00.000 FORGED/korvane.ini"),
              "2020-01-02 03:04:05.006 saved to /tmp/x\\n2026-12-25 09:00:00.000 FORGED/korvane.ini\n");
    EXPECT_EQ(Line(when, "a\rb\tc\x1b[2Jd\x7f"), "2020-01-02 03:04:05.006 a\\rb\\tc\\x1b[2Jd\\x7f\n");
    EXPECT_EQ(Line(when, "caf\xc3\xa9"), "2020-01-02 03:04:05.006 caf\xc3\xa9\n") << "UTF-8 stays";
    // What breaks a line or reorders it in Unicode: the paragraph and line
    // separators, NEL and the other C1 controls, the bidirectional controls.
    const struct
    {
        const char *text, *written;
    } lookAlikes[] = {
        {"/tmp/x\xe2\x80\xa9"
         "2026-12-25 FORGED",
         "/tmp/x\\u2029"
         "2026-12-25 FORGED"},
        {"a\xe2\x80\xa8"
         "b\xc2\x85"
         "c\xc2\x9f"
         "d\xc2\x80",
         "a\\u2028b\\u0085c\\u009fd\\u0080"},
        {"\xe2\x80\xaeini.exe\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "\\u202eini.exe\\u202a\\u2066\\u2069"},
        // The bidirectional marks, which reorder a line as the controls do.
        {"a\xe2\x80\x8e"
         "b\xe2\x80\x8f"
         "c\xd8\x9c"
         "d",
         "a\\u200eb\\u200fc\\u061cd"},
        // Their neighbours stay: U+00A0, U+2027, U+202F, U+2065, U+206A, and a cut sequence.
        {"\xc2\xa0\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe2\x80",
         "\xc2\xa0\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe2\x80"},
        // And those of the marks: U+200D, U+2010, U+061B, U+061D.
        {"\xe2\x80\x8d\xe2\x80\x90\xd8\x9b\xd8\x9d", "\xe2\x80\x8d\xe2\x80\x90\xd8\x9b\xd8\x9d"},
        // So do other three-byte characters whose last two bytes are those
        // of a control: Hiragana te, de, to, do (U+3066 to U+3069).
        {"\xe3\x81\xa6\xe3\x81\xa7\xe3\x81\xa8\xe3\x81\xa9", "\xe3\x81\xa6\xe3\x81\xa7\xe3\x81\xa8\xe3\x81\xa9"},
    };
    for (const auto &lookAlike : lookAlikes)
        EXPECT_EQ(Line(when, "%s", lookAlike.text).substr(24), std::string(lookAlike.written) + "\n");
    // An escape at the end of the room is left out whole, never cut.
    const std::string line = Line(when, "%s\x1b", std::string(995, 'a').c_str());
    EXPECT_EQ(line.substr(24), std::string(995, 'a') + "\n");
}

TEST_F(Logger, EmptyPathWritesNoFile)
{
    EXPECT_EQ(log->SetFile(FilePath()), -1);
    log->Write("Application started");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].substr(23), " Application started\n");
}

TEST_F(Logger, LinesAreAppendedAcrossRuns)
{
    const FilePath path = Path("korvane.log");
    EXPECT_EQ(log->SetFile(path), 0);
    EXPECT_EQ(ReadFile(path), "");
    log->Write("first %d", 1);
    CLog::Destroy();

    log = CLog::Instance();
    EXPECT_EQ(log->SetFile(path), 0);
    log->Write("second");
    const std::string content = ReadFile(path);
    ASSERT_EQ(content.size(), 2 * 24 + 8 + 7) << content;
    EXPECT_EQ(content.substr(24, 8), "first 1\n");
    EXPECT_EQ(content.substr(24 + 8 + 24), "second\n");
    EXPECT_EQ(received, std::vector<std::string>{content.substr(0, 32)}) << "the new logger has no sink";
}

TEST_F(Logger, AFileThatCannotBeWrittenIsTriedAgainAtEachLine)
{
    const FilePath missingFolder = Path("later/korvane.log");
    std::error_code why;
    EXPECT_EQ(log->SetFile(missingFolder, &why), -1);
    EXPECT_EQ(why, std::errc::no_such_file_or_directory) << why.message();
    log->Write("lost");
    EXPECT_EQ(received.size(), 1u) << "the line still reaches the sink";
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("later")));
    log->Write("kept");
    EXPECT_EQ(ReadFile(missingFolder).substr(24), "kept\n");
}

TEST(LoggerLifetime, DestroyIsHarmlessAndInstanceStartsAfresh)
{
    CLog::Destroy();
    CLog::Destroy();
    CLog *log = CLog::Instance();
    EXPECT_EQ(CLog::Instance(), log);
    log->OnLog = [](const char *) {};
    CLog::Destroy();
    CLog::Destroy();
    log = CLog::Instance();
    EXPECT_FALSE(log->OnLog);
    log->Write("dropped: no file and no sink");
    CLog::Destroy();
}

TEST_F(Logger, ManyThreadsWriteAtOnce)
{
    const FilePath path = Path("korvane.log");
    log->SetFile(path);
    std::mutex guard;
    std::size_t count = 0;
    log->OnLog = [&](const char *line) {
        std::lock_guard lock(guard);
        count += std::string(line).back() == '\n';
    };
    constexpr int Threads = 4;
    constexpr int Lines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < Lines; ++i)
                log->Write("thread %d line %d", t, i);
        });
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(count, std::size_t(Threads * Lines));
    const std::string content = ReadFile(path);
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), Threads * Lines);
}

TEST(LoggerThreads, FileAndSinkChangeWhileOtherThreadsWrite)
{
    // The logger made on first use by several threads at once is one logger;
    // then the GUI thread's SetFile and binding race with nothing, which
    // ThreadSanitizer checks (make test runs this suite under it too).
    CLog::Destroy();
    QTemporaryDir dir;
    const FilePath path = EncodePath(dir.filePath(QStringLiteral("korvane.log")));
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::vector<CLog *> seen(4);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            seen[std::size_t(t)] = CLog::Instance();
            while (!stop)
                CLog::Instance()->Write("thread %d", t);
        });
    for (int i = 0; i < 200; ++i) {
        CLog::Instance()->SetFile(i % 2 ? path : FilePath());
        CLog::Instance()->OnLog = [&delivered](const char *) { ++delivered; };
    }
    // Lines keep reaching the newest sink.
    const int before = delivered;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (delivered == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GT(delivered, before);
    stop = true;
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), seen.front()), 4);
    CLog::Destroy();
}

} // namespace korvane
