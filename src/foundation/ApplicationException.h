#pragma once
/// The program's one exception type.
///
/// `ApplicationException` carries the complete text the user sees, as
/// `message` and as `what()`. States that only a programming fault can reach
/// throw the text built by `internalError`: "Internal error in
/// Class::method(): finding.".

#include <exception>
#include <string>

class ApplicationException : public std::exception {
public:
    explicit ApplicationException(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

/// "Internal error in " + where + ": " + finding, as an exception to throw.
/// `where` names the function with "()", for example "Node::addVariable()".
ApplicationException internalError(const std::string& where, const std::string& finding);
