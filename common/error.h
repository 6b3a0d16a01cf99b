#pragma once
// Errors shared by the three programs, and their printed form: the text that
// names an error where a program writes it out (problem file, warning line,
// message windows, the fatal-error line).

#include <exception>
#include <string>
#include <string_view>

namespace ovra {

/// An error that knows how to print itself.
class Error : public std::exception {
 public:
  /// The printed form: the error's name, then its values in parentheses.
  virtual std::string printed() const = 0;
  const char* what() const noexcept override { return message_.c_str(); }

 protected:
  explicit Error(std::string message) : message_(std::move(message)) {}
  std::string message_;

 public:
  /// The message the error carries.
  const std::string& message() const { return message_; }
};

/// An operating-system error; its message is the C library's English text,
/// preceded by a path or command line and ": " when the failing call names one.
class Sys_error : public Error {
 public:
  /// An error whose message is the system's text alone.
  explicit Sys_error(std::string message) : Error(message), reason_(std::move(message)) {}
  /// An error whose message is name, ": " and the system's text, reason.
  Sys_error(std::string_view name, std::string reason);
  std::string printed() const override;
  /// The system's text alone, without the name before it.
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

/// A failure with a (French) message.
class Failure : public Error {
 public:
  explicit Failure(std::string message) : Error(std::move(message)) {}
  std::string printed() const override;
};

/// A system call's error in its Unix form: the code, the call and its argument.
class Unix_error : public Error {
 public:
  Unix_error(int code, std::string call, std::string argument);
  /// "Unix.Unix_error(Unix.<code name>, <call>, <argument>)", both texts quoted.
  std::string printed() const override;
  int code() const { return code_; }
  const std::string& call() const { return call_; }
  const std::string& argument() const { return argument_; }

 private:
  int code_;
  std::string call_;
  std::string argument_;
};

/// The C library's English text for an error number, whatever the locale.
std::string system_message(int errnum);

/// A Sys_error for errnum, with no name before the system's text.
Sys_error sys_error(int errnum);

/// A Sys_error for errnum, its message prefixed by name and ": ".
Sys_error sys_error(std::string_view name, int errnum);

/// Text as a quoted literal: between double quotes, with a backslash before
/// '"' and '\\', \n \t \r \b escaped, and every other byte outside blank..tilde
/// as a backslash and its three-digit decimal code.
std::string quoted_literal(std::string_view text);

}  // namespace ovra
