// SPDX-License-Identifier: MIT
// Benchmarks of the program's own work, each beside its floor (the least the
// same result needs) in the same run; the summary prints program/floor.

#include "log/Log.h"
#include "log/LogUnit.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "app/FormMain.h"
#include "widgets/LongLineEdit.h"
#include "app/Identity.h"
#include "app/ApplicationWindows.h"
#include "bench/Floors.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdio>
#include <cstring>
#include <optional>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Ties a floor to its benchmark: main registers the floor as name + Floor, and the summary finds
// it by the same suffix, so "Compress abcdef" is paired with "Compress abcdef [floor]".
constexpr const char *Floor = " [floor]";
// 44 characters, the line feed included; sizeof Line is 45 because it counts the terminating zero
// as well.
const char Line[] = "2026-12-22 03:56:14.294 Application started\n";

// Points at a local of main, so it must be set before IniFixture or a benchmark asks for a path.
QTemporaryDir *folder = nullptr;
ApplicationWindows *windows = nullptr;

std::string Text1000()
{
    std::string text;
    for (int i = 0; text.size() < 1000; ++i)
        text += "line " + std::to_string(i) + " of the bench; ";
    return text.substr(0, 1000);
}

std::vector<unsigned char> Compressed(const std::string &text)
{
    // compressBound gives room for the worst case. length goes in as that room and comes back as
    // the bytes used, to which out is then cut.
    std::vector<unsigned char> out(compressBound(text.size()));
    uLongf length = out.size();
    compress(out.data(), &length, reinterpret_cast<const Bytef *>(text.data()), text.size());
    out.resize(length);
    return out;
}

QString Listing(const std::vector<unsigned char> &bytes)
{
    QString listing;
    for (unsigned char byte : bytes)
        listing += QString::asprintf("%02X, ", byte);
    return listing;
}

void Compress(benchmark::State &state, std::string text)
{
    frmMain->edText->setText(QString::fromStdString(text));
    for (auto _ : state)
        frmMain->btnCompressText->click();
}

// The floors of the two buttons: the same work behind a plain button of
// their own in the same window, clicked as the program's are.
void ClickFloor(benchmark::State &state, const QPushButton *place, const std::function<void()> &work)
{
    QPushButton button(frmMain);
    button.setGeometry(place->geometry());
    button.show();
    QObject::connect(&button, &QPushButton::clicked, work);
    for (auto _ : state)
        button.click();
}

// The field read, deflated, listed, and the listing shown from its start
// with its count.
void CompressFloor(benchmark::State &state, std::string text)
{
    frmMain->edText->setText(QString::fromStdString(text));
    ClickFloor(state, frmMain->btnCompressText, [] {
        const QByteArray text = frmMain->edText->text().toUtf8();
        unsigned char buffer[1024];
        uLongf length = sizeof buffer;
        compress(buffer, &length, reinterpret_cast<const Bytef *>(text.data()), uLong(text.size()));
        frmMain->edTextCompressed->setText(QString::fromStdString(HexText(buffer, length)));
        frmMain->edTextCompressed->setCursorPosition(0);
        frmMain->lblBytes->setText(QString::number(length) + QStringLiteral(" B"));
        frmMain->lblBytes->adjustSize();
    });
}

void Uncompress(benchmark::State &state, std::string text)
{
    frmMain->edHex->setText(Listing(Compressed(text)));
    for (auto _ : state)
        frmMain->btnUncompress->click();
}

// The field read, the listing decoded, inflated, and the text shown from
// its start.
void UncompressFloor(benchmark::State &state, std::string text)
{
    frmMain->edHex->setText(Listing(Compressed(text)));
    ClickFloor(state, frmMain->btnUncompress, [] {
        const std::vector<unsigned char> bytes = HexBytes(frmMain->edHex->text().toLatin1().toStdString());
        unsigned char buffer[1024];
        uLongf length = sizeof buffer;
        uncompress(buffer, &length, bytes.data(), bytes.size());
        frmMain->edUncompressed->setText(QString::fromUtf8(reinterpret_cast<const char *>(buffer), qsizetype(length)));
        frmMain->edUncompressed->setCursorPosition(0);
    });
}

// The sink while the log window is hidden and its queue is full.
void Sink(benchmark::State &state, std::uint32_t capacity)
{
    TfrmLog log;
    log.maxUiLogLines = capacity;
    for (std::uint32_t i = 0; i < capacity; ++i)
        log.OnLogMessage(Line);
    for (auto _ : state)
        log.OnLogMessage(Line);
}

void SinkFloor(benchmark::State &state, std::uint32_t capacity)
{
    LineQueue queue(capacity);
    for (auto _ : state)
        queue.Push(Line);
}

// Each line ends in a line feed, so a view given this text has one more, empty, block at its end:
// 1000 lines make 1001 blocks.
QString Lines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromLatin1(Line);
    return text;
}

// One tick that moves count pending lines into a view already at capacity.
void Tick(benchmark::State &state, int count)
{
    TfrmLog log;
    log.maxUiLogLines = std::uint32_t(count);
    log.show();
    log.redMain->setPlainText(Lines(count));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; ++i)
            log.OnLogMessage(Line);
        state.ResumeTiming();
        // Finds the slot by name at run time and, as the window lives in this thread, runs it
        // before returning, so no timer has to fire. A renamed slot would still compile here but
        // no longer run.
        QMetaObject::invokeMethod(&log, "tmrUpdateTimer");
    }
}

void TickFloor(benchmark::State &state, int count)
{
    // Set up as the log window's view is.
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.setUndoRedoEnabled(false);
    view.resize(792, 264);
    view.show();
    view.setPlainText(Lines(count));
    const QString text = Lines(count);
    for (auto _ : state) {
        QTextCursor cursor(view.document());
        // One edit block makes the document take the insertion and the removal as a single change,
        // rather than reporting and laying out each.
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        cursor.movePosition(QTextCursor::Start);
        // Selects the oldest count lines to remove, which keeps the view's size constant over the
        // rounds: 1001 blocks grow to 2001 and shrink to 1001 again.
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, count);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }
}

void Write(benchmark::State &state)
{
    const std::string path = QFile::encodeName(folder->filePath(QStringLiteral("write.log"))).toStdString();
    // The logger is reached through one shared instance. Destroying it on both sides keeps an
    // earlier user's setup out of this benchmark and this path out of the next.
    CLog::Destroy();
    CLog::Instance()->SetFile(path);
    for (auto _ : state)
        CLog::Instance()->Write("Application started");
    CLog::Destroy();
    std::remove(path.c_str());
}

void WriteFloor(benchmark::State &state)
{
    const std::string path = QFile::encodeName(folder->filePath(QStringLiteral("floor.log"))).toStdString();
    for (auto _ : state) {
        if (std::FILE *file = std::fopen(path.c_str(), "a")) {
            std::fwrite(Line, sizeof Line - 1, 1, file);
            std::fclose(file);
        }
    }
    std::remove(path.c_str());
}

// INI files of the most text of the user's own that the program takes: one
// of line feeds, and one section of short key=value lines, the section that
// the record is written into.
std::string IniFixture(const char *name)
{
    const std::string path = QFile::encodeName(folder->filePath(QString::fromLatin1(name))).toStdString();
    std::string content;
    if (std::strcmp(name, "newlines.ini") == 0) {
        content.assign(MaxIniUserText, '\n');
    } else {
        content = "[frmMain]\n";
        for (int i = 0; content.size() + 16 < MaxIniUserText; ++i)
            content += "k" + std::to_string(i % 100000) + "=v\n";
    }
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// The save at the program's close: the file read, the record written into
// it, and the file replaced by a synced new one.
void IniSave(benchmark::State &state, const std::string &path)
{
    const Settings record{30, 30, 300, 350, false, false, true, 1000};
    for (auto _ : state) {
        std::error_code error;
        if (!record.Write(path, &error)) {
            state.SkipWithError(("the save failed: " + error.message()).c_str());
            break;
        }
    }
}

void IniSaveFloor(benchmark::State &state, const std::string &path)
{
    for (auto _ : state)
        if (!SaveWholeFile(path.c_str(), ReadWholeFile(path.c_str()))) {
            state.SkipWithError("the floor's save failed");
            break;
        }
}

// Peak memory growth of the same two, each in a process of its own.
void IniMemory(const std::string &tool, const std::string &name, const std::string &path)
{
    // Runs the tool with one mode and reads the single number it prints; -1 stands for a tool that
    // could not be started or printed no number. A process's peak never falls, so the two modes
    // cannot share one.
    auto peak = [&](const char *mode) {
        long kilobytes = -1;
        if (std::FILE *out = popen((tool + ' ' + mode + " '" + path + "'").c_str(), "r")) {
            if (std::fscanf(out, "%ld", &kilobytes) != 1)
                kilobytes = -1;
            pclose(out);
        }
        return kilobytes;
    };
    const long program = peak("program"), floor = peak("floor");
    const double ratio = floor > 0 ? double(program) / double(floor) : 0;
    std::printf("INI %s, read + one key: peak memory +%ld kB vs floor +%ld kB: %.2f (target <= 3) %s\n", name.c_str(),
                program, floor, ratio, ratio <= 3 ? "" : "MISSED");
}

// Keeps each benchmark's time per iteration for the ratios: the median of
// the repetitions where there are several.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Time by run name, in the unit of the benchmark itself, which is nanoseconds unless one is
    // set.
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.run_name.str();
            // A median replaces whatever is stored, while a plain run is taken only when the name
            // has no figure yet. With --benchmark_repetitions=1 there is no median, and the plain
            // run serves.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                seconds[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !seconds.count(name))
                seconds[name] = run.GetAdjustedRealTime();
        }
    }
};

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

// A million lines logged while the log window is hidden: memory stays within
// what the capacity allows.
void MillionLines()
{
    constexpr std::uint32_t capacity = 1000;
    TfrmLog log;
    log.maxUiLogLines = capacity;
    CLog::Destroy();
    // The callback holds a reference to log, so CLog has to be destroyed before this function
    // returns and log goes away.
    CLog::Instance()->OnLog = [&log](const char *line) { log.OnLogMessage(line); };
    const long before = ResidentKilobytes();
    for (int i = 0; i < 1000000; ++i)
        CLog::Instance()->Write("Application started");
    const long after = ResidentKilobytes();
    CLog::Destroy();
    // Beside its LogEntry a line is allowed 32 + 45 = 77 bytes, so 1000 lines come to about 75 kB
    // plus the entries.
    const double allowed = capacity * (sizeof(TfrmLog::LogEntry) + 32 + sizeof Line) / 1024.0;
    std::printf("\nmillion lines while hidden: resident memory grew by %ld kB; the capacity's %u lines allow "
                "%.0f kB; target: within 2048 kB of that -> %s\n",
                after - before, capacity, allowed, after - before <= allowed + 2048 ? "met" : "MISSED");
}

// Each benchmark of the program beside its floor.
void RegisterPairs()
{
    const std::string text1000 = Text1000();
    auto pair = [](const std::string &name, auto program, auto floor) {
        benchmark::RegisterBenchmark(name.c_str(), program);
        benchmark::RegisterBenchmark((name + Floor).c_str(), floor);
    };
    for (const auto &[name, text] :
         {std::pair<std::string, std::string>{"abcdef", "abcdef"}, {"1000 chars", text1000}}) {
        pair(
            "Compress " + name, [text = text](benchmark::State &s) { Compress(s, text); },
            [text = text](benchmark::State &s) { CompressFloor(s, text); });
        pair(
            "Uncompress " + name, [text = text](benchmark::State &s) { Uncompress(s, text); },
            [text = text](benchmark::State &s) { UncompressFloor(s, text); });
    }
    for (std::uint32_t length : {10u, 1000u, 100000u})
        pair(
            "Log sink, hidden, queue " + std::to_string(length), [length](benchmark::State &s) { Sink(s, length); },
            [length](benchmark::State &s) { SinkFloor(s, length); });
    for (int count : {1000, 10000})
        pair(
            "Tick moving " + std::to_string(count) + " lines", [count](benchmark::State &s) { Tick(s, count); },
            [count](benchmark::State &s) { TickFloor(s, count); });
    pair("CLog::Write to file", Write, WriteFloor);
    const std::string iniTool = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/ini_memory";
    for (const char *name : {"newlines.ini", "keys.ini"}) {
        const std::string path = IniFixture(name);
        IniMemory(iniTool, name, path);
        pair(
            std::string("INI ") + name + " save", [path](benchmark::State &s) { IniSave(s, path); },
            [path](benchmark::State &s) { IniSaveFloor(s, path); });
    }
}

// Each figure beside its floor (in the benchmarks' unit, nanoseconds) and
// its target; a miss is marked.
void PrintRatios(const RatioReporter &reporter)
{
    std::printf("\n%-40s %12s %12s %6s %7s\n", "program / floor", "program ns", "floor ns", "ratio", "target");
    for (const auto &[name, seconds] : reporter.seconds) {
        if (name.size() > std::strlen(Floor)
            && name.compare(name.size() - std::strlen(Floor), std::string::npos, Floor) == 0)
            continue;
        const auto floor = reporter.seconds.find(name + Floor);
        if (floor == reporter.seconds.end() || floor->second <= 0)
            continue;
        const double ratio = seconds / floor->second;
        // The INI's save is mostly the floor's own reading, writing and
        // syncing of 16 MiB: its parsing and recording may add 30 %.
        const double target = name.rfind("INI ", 0) == 0 ? 1.3 : 1.5;
        std::printf("%-40s %12.0f %12.0f %6.2f %7.1f %s\n", name.c_str(), seconds, floor->second, ratio, target,
                    ratio > target ? "MISSED" : "");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Where no runtime folder is named, Qt makes /tmp/runtime-$USER and leaves
    // it: the run's own goes with the run.
    const QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication application(argc, argv);
    // Five repetitions each unless told otherwise; the ratios use the medians.
    std::vector<char *> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions.data(), aggregates.data()});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    QTemporaryDir dir;
    folder = &dir;
    ApplicationWindows set(ThisProgram, QFile::encodeName(dir.filePath(QStringLiteral("korvane"))).toStdString(),
                           QStringLiteral("May  1 2026, 09:05:03"));
    set.Create();
    windows = &set;
    frmMain->show();

    RegisterPairs();

    // Measured first, before other benchmarks have grown the heap.
    MillionLines();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
