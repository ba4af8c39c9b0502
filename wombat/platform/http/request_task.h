#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "wombat/platform/http/http_types.h"
#include "wombat/platform/http/parameters.h"

namespace wombat::http {

/// What an endpoint sends besides its URL: parameters, a body, multipart parts or a download.
struct RequestTask {
  enum class Kind {
    plain,                    // no parameters, no body
    parameters,               // `parameters` per `encoding`
    bodyDataWithQuery,        // `bodyData` as body, `urlParameters` in the query
    bodyParametersWithQuery,  // `parameters` per `encoding` (a body one), `urlParameters` in the query
    multipartWithQuery,       // `parts` as multipart/form-data, `urlParameters` in the query
    downloadWithParameters,   // `parameters` per `encoding`; the answer goes to `destination`
    data,                     // `bodyData` as body
    uploadMultipart,          // `parts` as multipart/form-data
    download,                 // the answer goes to `destination`
  };

  Kind kind = Kind::plain;
  Parameters parameters;
  FormEncoding encoding;
  Parameters urlParameters;
  std::string bodyData;
  std::vector<MultipartPart> parts;
  std::filesystem::path destination;

  static RequestTask plain() { return {}; }
  static RequestTask withParameters(Parameters parameters, FormEncoding encoding) {
    RequestTask t;
    t.kind = Kind::parameters;
    t.parameters = std::move(parameters);
    t.encoding = encoding;
    return t;
  }
  static RequestTask bodyDataWithQuery(std::string body, Parameters urlParameters) {
    RequestTask t;
    t.kind = Kind::bodyDataWithQuery;
    t.bodyData = std::move(body);
    t.urlParameters = std::move(urlParameters);
    return t;
  }
  static RequestTask bodyParametersWithQuery(Parameters bodyParameters, FormEncoding bodyEncoding,
                                             Parameters urlParameters) {
    RequestTask t;
    t.kind = Kind::bodyParametersWithQuery;
    t.parameters = std::move(bodyParameters);
    t.encoding = bodyEncoding;
    t.urlParameters = std::move(urlParameters);
    return t;
  }
  static RequestTask multipartWithQuery(std::vector<MultipartPart> parts, Parameters urlParameters) {
    RequestTask t;
    t.kind = Kind::multipartWithQuery;
    t.parts = std::move(parts);
    t.urlParameters = std::move(urlParameters);
    return t;
  }
  static RequestTask downloadWithParameters(Parameters parameters, FormEncoding encoding,
                                            std::filesystem::path destination) {
    RequestTask t;
    t.kind = Kind::downloadWithParameters;
    t.parameters = std::move(parameters);
    t.encoding = encoding;
    t.destination = std::move(destination);
    return t;
  }
  static RequestTask data(std::string body) {
    RequestTask t;
    t.kind = Kind::data;
    t.bodyData = std::move(body);
    return t;
  }
  static RequestTask uploadMultipart(std::vector<MultipartPart> parts) {
    RequestTask t;
    t.kind = Kind::uploadMultipart;
    t.parts = std::move(parts);
    return t;
  }
  static RequestTask download(std::filesystem::path destination) {
    RequestTask t;
    t.kind = Kind::download;
    t.destination = std::move(destination);
    return t;
  }
};

}  // namespace wombat::http
