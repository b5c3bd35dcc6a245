/*
 * Walks the conversation once by role and turns each message into a Gemini content: user and tool
 * messages with the role "user", assistant messages with the role "model". The system text is kept
 * apart and handed to the body builder. Calls and their results are tied together by function name
 * and, where one was recorded, by Gemini's own id. Tools are converted last and added only when at
 * least one is left.
 */
#include "agent/wire/gemini_body.h"

#include <fmt/format.h>

#include <string>

#include "agent/wire/content_text.h"
#include "agent/wire/data_url.h"
#include "agent/wire/output_limits.h"
#include "agent/wire/tool_arguments.h"
#include "agent/wire/tool_schema.h"
#include "ai/wire/answer_json.h"
#include "ai/wire/gemini_wire.h"
#include "json/read_write.h"

namespace orvane::agent {

namespace gemini_body_detail {

constexpr double kTemperature = 0.5;
// Raised to the model family's floor by the wire.
constexpr std::uint32_t kOutputTokens = 8192;
const json::Value::json_pointer kImageUrl("/image_url/url");
const json::Value::json_pointer kFunctionName("/function/name");
const json::Value::json_pointer kGeminiId("/provider_metadata/gemini/id");
const json::Value::json_pointer kGeminiSignature("/provider_metadata/gemini/thoughtSignature");

using ai::wire::gemini_text_part;

using ai::wire::has_type;

// None when the part has no URL or the URL holds no inline base64 data; the callers then drop the
// image.
std::optional<InlineImage> part_image(const json::Value& part) {
  const std::string* url = json::find_string_at(part, kImageUrl);
  return url ? inline_image_of_url(*url) : std::nullopt;
}

json::Value inline_data_part(const InlineImage& image) {
  return ai::wire::gemini_inline_data_part(image.media_type, image.data);
}

// The result holds at least one part, whatever the content is. Absent content gives an empty text
// part, and content that is neither string nor array is sent as compact JSON.
json::Value user_parts(const json::Value* content) {
  json::Value parts = json::Value::array();
  if (!content) {
    parts.push_back(gemini_text_part(""));
  } else if (content->is_string()) {
    parts.push_back(gemini_text_part(content->get<std::string>()));
  } else if (content->is_array()) {
    for (const auto& part : *content) {
      const std::string* text = json::find_string(part, "text");
      if (has_type(part, "image_url")) {
        if (const auto image = part_image(part)) parts.push_back(inline_data_part(*image));
      } else if (has_type(part, "text")) {
        // A part of type "text" without a text string still yields an empty part, while a part of
        // an unknown type counts only when it has text to show.
        parts.push_back(gemini_text_part(text ? *text : std::string()));
      } else if (text && !text->empty()) {
        parts.push_back(gemini_text_part(*text));
      }
    }
    // Reached when the array was empty or held only unusable parts, such as a single image with a
    // network URL.
    if (parts.empty()) parts.push_back(gemini_text_part(""));
  } else {
    parts.push_back(gemini_text_part(json::write_compact(*content)));
  }
  return parts;
}

// The function a tool result answers: its recorded name, else the name in a
// call id Gemini's reader made ("gemini:<name>:<index>", "gemini_<name>_<n>").
std::string answered_function(const json::Value& message) {
  if (const std::string* name = json::find_string(message, "tool_name")) return *name;
  const std::string* id = json::find_string(message, "tool_call_id");
  if (!id) return "unknown";
  const std::string_view call_id = *id;
  if (call_id.starts_with("gemini:")) {
    const std::string_view rest = call_id.substr(7);
    // "gemini:get_time:0" gives "get_time". Without a second colon the whole rest is the name.
    return std::string(rest.substr(0, rest.find(':')));
  }
  if (call_id.starts_with("gemini_")) {
    const std::string_view rest = call_id.substr(7);
    // Function names can hold underscores themselves, so the index is cut off at the last one:
    // "gemini_read_file_2" gives "read_file". An id with no further underscore falls through to
    // "unknown".
    const std::size_t last = rest.rfind('_');
    if (last != std::string_view::npos) return std::string(rest.substr(0, last));
  }
  return "unknown";
}

// An unknown type gets "jpg", which matches the image/jpeg that inline_image_of_url assumes when
// the URL names no type.
std::string_view extension_for(std::string_view media_type) {
  if (media_type == "image/webp") return "webp";
  if (media_type == "image/png") return "png";
  if (media_type == "image/gif") return "gif";
  return "jpg";
}

// Gemini takes a function's response only as a JSON object, so anything else is wrapped under
// "result". Images are collected on the side and attached to the function response as parts.
json::Value function_response(const json::Value& message) {
  json::Value response;
  json::Value images = json::Value::array();
  const json::Value* content = json::find_member(message, "content");
  if (!content) {
    response = {{"result", ""}};
  } else if (content->is_string()) {
    // The text {"ok":true} is sent as that object, "42" becomes {"result": 42}, and "done", which
    // does not parse, becomes {"result": "done"}.
    auto parsed = json::parse(content->get_ref<const std::string&>());
    if (!parsed) {
      response = {{"result", *content}};
    } else if (parsed->is_object()) {
      response = std::move(*parsed);
    } else {
      response = {{"result", std::move(*parsed)}};
    }
  } else if (content->is_array()) {
    std::string joined;
    bool first = true;
    json::Value attachments = json::Value::array();
    for (const auto& part : *content) {
      const std::string* text = json::find_string(part, "text");
      if (has_type(part, "text") && text) {
        if (!first) joined += '\n';
        joined += *text;
        first = false;
      } else if (has_type(part, "image_url")) {
        const auto image = part_image(part);
        if (!image) continue;
        // The number counts the images kept so far, so a dropped image leaves no gap: after
        // tool-image-1.png the next usable JPEG is tool-image-2.jpg. The name must be made before
        // the push below, which raises the count.
        const std::string name =
            fmt::format("tool-image-{}.{}", images.size() + 1, extension_for(image->media_type));
        json::Value data_part = inline_data_part(*image);
        data_part["inlineData"]["displayName"] = name;
        images.push_back(std::move(data_part));
        // The "$ref" has to equal the displayName set on the image part, because that is how the
        // response points to the image.
        attachments.push_back({{"$ref", name}});
      }
    }
    // "result" is set even when the tool returned only images; it is then an empty string.
    response = {{"result", std::move(joined)}};
    if (!attachments.empty()) response["attachments"] = std::move(attachments);
  } else {
    response = {{"result", *content}};
  }

  json::Value answer = {{"name", answered_function(message)}, {"response", std::move(response)}};
  // function_call_part reads the id from the same metadata path, so a call and its result carry
  // the same id. When none was recorded the key is left out on both sides.
  if (const std::string* id = json::find_string_at(message, kGeminiId)) answer["id"] = *id;
  if (!images.empty()) answer["parts"] = std::move(images);
  // The explicit array() keeps the braces from being read as an object; the result is a list with
  // one part.
  return json::Value::array({{{"functionResponse", std::move(answer)}}});
}

json::Value function_call_part(const json::Value& call) {
  const std::string* name = json::find_string_at(call, kFunctionName);
  // A missing name is sent as "". The arguments are parsed, since Gemini takes "args" as JSON and
  // not as text.
  json::Value function = {{"name", name ? *name : std::string()}, {"args", parse_tool_arguments(call, "Gemini")}};
  if (const std::string* id = json::find_string_at(call, kGeminiId)) function["id"] = *id;
  const std::string* signature = json::find_string_at(call, kGeminiSignature);
  return {{"functionCall", std::move(function)},
          {"thoughtSignature", signature ? *signature : std::string(kPlaceholderThoughtSignature)}};
}

// The text comes before the calls. An empty result tells the caller that the turn has nothing to
// send.
json::Value model_parts(const json::Value& message) {
  json::Value parts = json::Value::array();
  if (const std::string* text = json::find_string(message, "content"); text && !text->empty()) {
    parts.push_back(gemini_text_part(*text));
  }
  if (const json::Value* calls = json::find_member(message, "tool_calls"); calls && calls->is_array()) {
    for (const auto& call : *calls) parts.push_back(function_call_part(call));
  }
  return parts;
}

}  // namespace gemini_body_detail

json::Value build_gemini_body(std::span<const json::Value> conversation, std::span<const json::Value> tools,
                              std::string_view model) {
  using namespace gemini_body_detail;
  std::string system;
  json::Value contents = json::Value::array();
  for_each_role(
      conversation,
      [&](const json::Value& message) {
        // The last system message with string content wins; earlier ones are replaced, not joined.
        if (const std::string* text = json::find_string(message, "content")) system = *text;
      },
      [&](const json::Value& message) {
        contents.push_back(ai::wire::gemini_content("user", user_parts(json::find_member(message, "content"))));
      },
      [&](const json::Value& message) {
        // Each tool result becomes a content of its own, even when several follow one another.
        contents.push_back(ai::wire::gemini_content("user", function_response(message)));
      },
      [&](const json::Value& message) {
        json::Value parts = model_parts(message);
        // A model turn without parts is skipped, so no content with an empty parts list is sent.
        if (!parts.empty()) contents.push_back(ai::wire::gemini_content("model", std::move(parts)));
      });

  json::Value body = ai::wire::gemini_body({model, kTemperature, kOutputTokens}, system, std::move(contents));
  json::Value declared = json::Value::array();
  for (const auto& tool : tools) {
    // A tool that does not convert is left out, and if none converts the body gets no "tools" key.
    if (auto converted = tools_to_gemini(tool)) declared.push_back(std::move(*converted));
  }
  if (!declared.empty()) {
    body["tools"] = ai::wire::gemini_tools(std::move(declared));
  }
  return body;
}

}  // namespace orvane::agent
