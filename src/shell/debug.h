// The one console printer of the app (silent unless debugMode is on) and the developer dumps.
#pragma once

#include <functional>
#include <QString>
#include <source_location>
#include <stdexcept>

#include "shell/json.h"

namespace debug {

// Raised by the error form of print(); ends the current operation.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every log line of the app goes through here; it reaches the console only in debug mode.
void consolePrint(const QString& line);

// Where printed lines go (standard output by default); tests capture them here.
using Sink = std::function<void(const QString&)>;
void setSink(Sink sink);
void resetSink();

// Warning: "Warning - fn() : message | trace" printed. Error: "Error - fn() : message |" raised.
void print(bool isError, const QString& message,
           std::source_location where = std::source_location::current());

void setDebugMode(bool flag);
// Accepts only a JSON boolean; anything else raises "arg #1 is not a boolean value".
void setDebugMode(const Json& flag);
bool getDebugMode();

// Prints a nested record one entry per line, identities and indentation as developers expect.
void printTable(const Json& value);

// The bare name of a function from its compiler signature ("void A::b(int)" gives "b").
QString functionName(const std::source_location& where);

}  // namespace debug
