// An answer other than success: the HTTP status and the {"code", "message"} body the client
// reads. Thrown by the stores and turned into the response by the routes.
#pragma once

#include <stdexcept>
#include <string>

namespace service {

class ApiError : public std::runtime_error {
public:
    ApiError(int status, std::string code, const std::string& message)
        : std::runtime_error(message), m_status(status), m_code(std::move(code)) {}
    int status() const { return m_status; }
    const std::string& code() const { return m_code; }

    static ApiError badRequest(const std::string& message) {
        return {400, "BadRequestError", message};
    }
    static ApiError unauthorized(const std::string& message = "A valid session is required.") {
        return {401, "UnauthorizedError", message};
    }
    static ApiError forbidden(const std::string& message) {
        return {403, "ForbiddenError", message};
    }
    static ApiError notFound(const std::string& message = "Not found.") {
        return {404, "NotFoundError", message};
    }
    static ApiError conflict(const std::string& message) { return {409, "ConflictError", message}; }

private:
    int m_status;
    std::string m_code;
};

}  // namespace service
