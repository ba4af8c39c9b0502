#include "tools/local_service/widget_pages.h"

#include <string>

namespace wombat::local_service {

namespace {

// Shared by every page: plain styles, the command bridge and the record of calls.
constexpr std::string_view kCommon = R"HTML(<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
  body { font: 15px sans-serif; margin: 0; background: #fff; color: #222; }
  #webView { padding: 8px; }
  .item { border-bottom: 1px solid #ddd; padding: 6px 0; }
  .meta { color: #888; font-size: 12px; }
  button { margin: 2px; }
</style>
<script>
// Commands go to native code as navigations to the bridge scheme, each through a hidden frame
// of its own so that a quick second command does not replace the first.
(function () {
  var standIn = window.standIn = { sent: [], completed: [], calls: [] };
  standIn.sendUrl = function (url) {
    standIn.sent.push(url);
    var frame = document.createElement('iframe');
    frame.style.display = 'none';
    frame.src = url;
    document.documentElement.appendChild(frame);
    setTimeout(function () { frame.remove(); }, 2000);
  };
  standIn.send = function (command, params) {
    var query = Object.keys(params || {}).map(function (name) {
      return encodeURIComponent(name) + '=' + encodeURIComponent(params[name]);
    }).join('&');
    standIn.sendUrl('zeverovezadu://' + command + (query ? '?' + query : ''));
  };
  standIn.record = function (name, args) {
    standIn.calls.push({ name: name, args: Array.prototype.slice.call(args) });
  };
  standIn.text = function (value) {
    return typeof value === 'string' ? value : JSON.stringify(value);
  };
  standIn.element = function (tag, text, className) {
    var element = document.createElement(tag);
    if (text !== undefined) element.textContent = text;
    if (className) element.className = className;
    return element;
  };
  window.webView = {
    methodComplete: function (reply) {
      standIn.record('methodComplete', arguments);
      standIn.completed.push(reply && reply.method);
    }
  };
})();
</script>
)HTML";

constexpr std::string_view kChatPage = R"HTML(<title>Chat</title>
<div id="webView">
  <button id="older" onclick="standIn.send('onScrollTop')">Older messages</button>
  <div id="loader" class="meta" hidden>Loading older messages...</div>
  <div id="messages"></div>
</div>
<script>
// The chat page: a list of messages with their status, attachments, rating buttons and typing
// indicator.
(function () {
  var messages = {};  // id -> message object
  var order = [];
  var list = document.getElementById('messages');
  function makeRow(id) {
    var message = messages[id];
    var row = standIn.element('div', undefined, 'item');
    row.id = 'message-' + id;
    row.appendChild(standIn.element('div', (message.direction || '') + ': ' + standIn.text(message.body || '')));
    row.appendChild(standIn.element('div', 'status: ' + (message.status || ''), 'meta'));
    (message.attachments || []).forEach(function (attachment) {
      var link = standIn.element('button', attachment.filename || attachment.url || 'attachment');
      link.onclick = function () { standIn.send('downloadAttachMessage', { messageId: id }); };
      row.appendChild(link);
    });
    // A rating request: one button per mark, each sending its mark as the vote.
    if (message.type === 'vote') {
      [1, 2, 3, 4, 5].forEach(function (value) {
        var mark = standIn.element('button', String(value), 'rate');
        mark.onclick = function () { standIn.send('sendEvaluation', { messageId: id, value: value }); };
        row.appendChild(mark);
      });
    }
    if (message.inputStatus) row.appendChild(standIn.element('div', 'typing: ' + standIn.text(message.inputStatus), 'meta'));
    return row;
  }
  function render() {
    list.textContent = '';
    order.forEach(function (id) { list.appendChild(makeRow(id)); });
  }
  function merge(id, json) {
    if (!messages[id]) return;
    var changes = Array.isArray(json) ? json : [json];
    changes.forEach(function (change) { Object.assign(messages[id], change); });
    // A local message that the service echoed takes the service's id, which later calls name.
    var changed = String(messages[id].id);
    if (changed !== id && !messages[changed]) {
      messages[changed] = messages[id];
      delete messages[id];
      order[order.indexOf(id)] = changed;
    }
  }
  Object.assign(window.webView, {
    initDialogue: function (data) { standIn.record('initDialogue', arguments); standIn.settings = data && data.appSettings; },
    addMessages: function (added) {
      standIn.record('addMessages', arguments);
      // Only the rows of the given messages change (the list is not built again), so a long
      // chat takes one message at a time as cheaply as a short one.
      var rebuild = false;
      (added || []).forEach(function (message) {
        var id = String(message.id);
        var known = messages[id];
        messages[id] = message;
        if (!known) {
          order.push(id);
          list.appendChild(makeRow(id));
          return;
        }
        var shown = document.getElementById('message-' + id);
        if (shown) shown.replaceWith(makeRow(id)); else rebuild = true;
      });
      if (rebuild) render();
    },
    updateMessage: function (id, json) { standIn.record('updateMessage', arguments); merge(id, json); render(); },
    updateMessageAttachment: function (id, json) {
      standIn.record('updateMessageAttachment', arguments);
      if (messages[id]) messages[id].attachments = Array.isArray(json) ? json : [json];
      render();
    },
    updateMessageInputStatus: function (id, json) {
      standIn.record('updateMessageInputStatus', arguments);
      if (messages[id]) messages[id].inputStatus = json;
      render();
    },
    deleteMessage: function (id) {
      standIn.record('deleteMessage', arguments);
      delete messages[id];
      order = order.filter(function (other) { return other !== id; });
      render();
    },
    showBackContentLoader: function () { standIn.record('showBackContentLoader', arguments); document.getElementById('loader').hidden = false; },
    hideBackContentLoader: function () { standIn.record('hideBackContentLoader', arguments); document.getElementById('loader').hidden = true; }
  });
})();
</script>
)HTML";

constexpr std::string_view kListPage = R"HTML(<title>Conversations</title>
<div id="webView"><div id="conversations"></div></div>
<script>
// The conversation list: one row per conversation with its last message; a tap selects it.
(function () {
  var conversations = [];
  var list = document.getElementById('conversations');
  // Records come as objects; updates (and the parts inside them) as lists of one-member objects.
  function merged(value) {
    return Array.isArray(value) ? Object.assign.apply(null, [{}].concat(value)) : (value || {});
  }
  function render() {
    list.textContent = '';
    conversations.forEach(function (conversation) {
      var id = String(conversation.id);
      var row = standIn.element('div', undefined, 'item');
      row.id = 'conversation-' + id;
      row.appendChild(standIn.element('div', 'Conversation ' + id));
      row.appendChild(standIn.element('div', standIn.text(merged(conversation.part_last).body || ''), 'meta'));
      row.onclick = function () { standIn.send('selectDialogue', { conversationId: id }); };
      list.appendChild(row);
    });
  }
  Object.assign(window.webView, {
    initConversationList: function (data) {
      standIn.record('initConversationList', arguments);
      conversations = (data && data.unstructuredConversationList) || [];
      render();
    },
    addConversations: function (added) {
      standIn.record('addConversations', arguments);
      conversations = conversations.concat(added || []);
      render();
    },
    updateConversation: function (id, json) {
      standIn.record('updateConversation', arguments);
      conversations.forEach(function (conversation) { if (String(conversation.id) === id) Object.assign(conversation, merged(json)); });
      render();
    },
    removeConversation: function (id) {
      standIn.record('removeConversation', arguments);
      conversations = conversations.filter(function (conversation) { return String(conversation.id) !== id; });
      render();
    }
  });
})();
</script>
)HTML";

constexpr std::string_view kPopupPage = R"HTML(<title>Pop-up</title>
<div id="webView">
  <div id="body"></div>
  <button id="close" onclick="standIn.send('closePopUp')">Close</button>
</div>
<script>
// The pop-up: shows its body, then reports the height of its content (not of the view it is
// in, which starts smaller or larger) so that the card can take it.
Object.assign(window.webView, {
  initPopup: function (data) {
    standIn.record('initPopup', arguments);
    var body = (data && data.bodyJson) || {};
    var box = document.getElementById('body');
    box.textContent = '';
    box.appendChild(standIn.element('h3', body.title || 'Pop-up'));
    box.appendChild(standIn.element('p', body.text || standIn.text(body)));
    standIn.send('popUpIsReady', { height: Math.ceil(document.getElementById('webView').getBoundingClientRect().height) });
  }
});
</script>
)HTML";

constexpr std::string_view kCalendlyPage = R"HTML(<title>Scheduling</title>
<div id="webView"><p id="link" class="meta">Waiting for the scheduling link...</p></div>
<script>
// The scheduling placeholder: shows the link and signature it was given.
Object.assign(window.webView, {
  initCalendlyWidget: function (data) {
    standIn.record('initCalendlyWidget', arguments);
    document.getElementById('link').textContent = 'Scheduling ' + (data && data.url) + ' (' + (data && data.signature) + ')';
  }
});
</script>
)HTML";

Response htmlPage(std::string_view body) {
  Response response;
  response.contentType = "text/html; charset=utf-8";
  response.body = "<!DOCTYPE html>\n<html>\n<head>\n";
  response.body += kCommon;
  response.body += "</head>\n<body>\n";
  response.body += body;
  response.body += "</body>\n</html>\n";
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

}  // namespace

std::optional<Response> widgetPage(std::string_view path) {
  if (path.substr(0, kWidgetPagesPath.size()) != kWidgetPagesPath) return std::nullopt;
  const std::string_view page = path.substr(kWidgetPagesPath.size());
  if (page.empty()) return htmlPage(kChatPage);
  if (page == "list/") return htmlPage(kListPage);
  if (page == "popup/") return htmlPage(kPopupPage);
  if (page == "calendly") return htmlPage(kCalendlyPage);
  return std::nullopt;
}

}  // namespace wombat::local_service
