#pragma once

#include <stdexcept>
#include <string>

#include "wombat/api/api_error.h"
#include "wombat/api/payload_name.h"
#include "wombat/model/system_console.h"
#include "wombat/model/wb_response.h"
#include "wombat/model/wb_result.h"
#include "wombat/platform/http/http_types.h"
#include "wombat/platform/json/decoded.h"
#include "wombat/platform/rx/observable.h"

namespace wombat {

/// A body that could not be decoded, as the error of a stream or single value.
class DecodingError : public std::runtime_error {
 public:
  explicit DecodingError(DecodeError error) : std::runtime_error(error.describe()), error_(std::move(error)) {}
  /// An error answer whose body is no envelope (a proxy's HTML page, a bare status). Its text
  /// keeps what the server said, "Error (status: 502) <start of the body> (<why it is no
  /// envelope>)", so a host that shows it learns the status and the server's words.
  DecodingError(DecodeError error, const http::HttpResponse& answer);

  const DecodeError& error() const { return error_; }
  /// The HTTP status of the answer; 0 when the error did not come from an error answer.
  long status() const { return status_; }

 private:
  DecodeError error_;
  long status_ = 0;
};

/// The text of a stream whose successful answer did not decode as an envelope of `T`.
template <class T>
std::string streamDecodingFailureText() {
  return "ошибка десериализации модели WBResponse<" + metatypeName<T>() + ">";
}

/// The text of a single value whose successful answer did not decode as an envelope of `T`.
template <class T>
std::string singleDecodingFailureText() {
  return "ошибка десериализации модели " + metatypeName<T>();
}

/// Turns an answer into one result and completes: a status above 399 gives an error result
/// with the error envelope's text (or ends the stream with the decoding error when the body is
/// no envelope); any other status gives the decoded envelope of `T`, or an error result naming
/// `T` when it does not decode.
template <class T>
rx::Observable<WBResult<WBResponse<T>>> decodeResponseResult(const http::HttpResponse& response) {
  using Result = WBResult<WBResponse<T>>;
  if (response.statusCode > 399) {
    auto envelope = WBResponse<JsonValue>::decode(std::string_view(response.body));
    if (!envelope)
      return rx::Observable<Result>::error(std::make_exception_ptr(DecodingError(envelope.error(), response)));
    return rx::Observable<Result>::just(Result::makeError(UIRepresentableError::custom(envelope->meta.errorText())));
  }
  auto envelope = WBResponse<T>::decode(std::string_view(response.body));
  if (!envelope) {
    SystemConsole::shared().write(envelope.error().describe(), "Decoding");
    return rx::Observable<Result>::just(
        Result::makeError(UIRepresentableError::custom(streamDecodingFailureText<T>())));
  }
  return rx::Observable<Result>::just(Result::makeSuccess(std::move(*envelope)));
}

/// The envelope's data of `T` from an answer; throws `ApiError` (`invalidResponse` for 500 and
/// above, `apiError` for 400 to 499, `decodeError` for a success that does not decode) or a
/// `DecodingError` when an error answer is no envelope.
template <class T>
T decodeResponseData(const http::HttpResponse& response) {
  if (response.statusCode >= 400) {
    auto envelope = WBResponse<JsonValue>::decode(std::string_view(response.body));
    if (!envelope) throw DecodingError(envelope.error(), response);
    if (response.statusCode >= 500) throw ApiError::invalidResponse(envelope->meta.errorText());
    throw ApiError::apiError(envelope->meta.errorMessage.value_or("unknown"));
  }
  auto envelope = WBResponse<T>::decode(std::string_view(response.body));
  if (!envelope) throw ApiError::decodeError(singleDecodingFailureText<T>());
  return std::move(envelope->data);
}

}  // namespace wombat
