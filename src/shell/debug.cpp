/*
 * Printed lines end in consolePrint(), which drops them unless debug mode is on and otherwise
 * passes them to the installed sink or to stdout. The mode is an atomic flag, while the sink is
 * guarded by a mutex. print() sends warnings along that route but throws errors whatever the mode.
 * printTable() walks a JSON value recursively through printEntries() and printEntry(), which call
 * each other.
 */
#include "shell/debug.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace debug {
namespace {

std::atomic<bool> g_debugMode{false};
std::mutex g_sinkMutex;
Sink g_sink;

void writeToStdout(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushing per line keeps the output visible even if the process ends abruptly afterwards.
    std::fflush(stdout);
}

// The identity is the value's address in memory, so a copy of the same record prints a different
// one.
QString identity(const Json& value) {
    return QStringLiteral("table: 0x%1").arg(reinterpret_cast<quintptr>(&value), 0, 16);
}

QString keyText(const std::string& key) {
    return QString::fromStdString(key);
}

void printEntries(const Json& value, const QString& indent);

void printEntry(const QString& key, const Json& child, const QString& indent) {
    if (child.is_object() || child.is_array()) {
        // The two-argument arg() substitutes in a single pass, so a "%2" inside a key is not taken
        // for a placeholder.
        consolePrint(indent + QStringLiteral("[%1] => %2 {").arg(key, identity(child)));
        // "[key] => " takes the key's length plus 6 columns. The closing brace goes there, under
        // the start of the identity, and children go 2 further in: for "name", 10 and 12 columns
        // past the indent.
        printEntries(child, indent + QString(key.size() + 8, QLatin1Char(' ')));
        consolePrint(indent + QString(key.size() + 6, QLatin1Char(' ')) + QStringLiteral("}"));
    } else if (child.is_string()) {
        consolePrint(indent +
                     QStringLiteral("[%1] => \"%2\"").arg(key, jsonutil::toQString(child)));
    } else {
        consolePrint(indent + QStringLiteral("[%1] => %2").arg(key, jsonutil::toQString(child)));
    }
}

void printEntries(const Json& value, const QString& indent) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            printEntry(keyText(it.key()), it.value(), indent);
        }
    } else if (value.is_array()) {
        // Lists are shown with positions counted from 1, as coaches and the documents count.
        for (size_t i = 0; i < value.size(); ++i) {
            printEntry(QString::number(i + 1), value[i], indent);
        }
    }
}

}  // namespace

void consolePrint(const QString& line) {
    if (!g_debugMode.load()) return;
    // The lock is held while the sink runs, so lines from different threads do not mix. The mutex
    // is not recursive: a sink must not call consolePrint() or setSink().
    std::lock_guard lock(g_sinkMutex);
    if (g_sink) {
        g_sink(line);
    } else {
        writeToStdout(line);
    }
}

void setSink(Sink sink) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void resetSink() {
    // An empty function tests false in consolePrint(), which brings back standard output.
    setSink({});
}

QString functionName(const std::source_location& where) {
    QString name = QString::fromLatin1(where.function_name());
    // Parameters are cut off first because they may contain spaces and "::" themselves: "void
    // A::b(const N::T&)" becomes "void A::b", then "A::b", then "b".
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0) name.truncate(paren);
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    if (space >= 0) name = name.mid(space + 1);
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    if (scope >= 0) name = name.mid(scope + 2);
    return name;
}

void print(bool isError, const QString& message, std::source_location where) {
    const QString level = isError ? QStringLiteral("Error") : QStringLiteral("Warning");
    const QString fn = functionName(where);
    if (isError) {
        throw Error(QStringLiteral("%1 - %2() : %3 |").arg(level, fn, message).toStdString());
    }
    const QString trace = QStringLiteral("stack traceback:\n\t%1:%2: in function '%3'")
                              .arg(QString::fromLatin1(where.file_name()))
                              .arg(where.line())
                              .arg(fn);
    consolePrint(QStringLiteral("%1 - %2() : %3 | %4").arg(level, fn, message, trace));
}

void setDebugMode(bool flag) {
    g_debugMode.store(flag);
}

void setDebugMode(const Json& flag) {
    // print() throws here, so get<bool>() below is reached only with a boolean.
    if (!flag.is_boolean()) print(true, QStringLiteral("arg #1 is not a boolean value"));
    g_debugMode.store(flag.get<bool>());
}

bool getDebugMode() {
    return g_debugMode.load();
}

// A scalar prints just the opening and closing lines, since printEntries() ignores anything but
// objects and lists.
void printTable(const Json& value) {
    consolePrint(identity(value) + QStringLiteral(" {"));
    printEntries(value, QStringLiteral("  "));
    consolePrint(QStringLiteral("}"));
    consolePrint(QString());
}

}  // namespace debug
