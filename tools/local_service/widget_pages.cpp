/*
 * Serves four small HTML pages from constants, each acting as a web widget that native code
 * drives. widgetPage() maps a request path to a page, and htmlPage() wraps that page's markup in a
 * document whose head carries the shared styles and script. In the browser, native code calls
 * functions on window.webView, which record the call and change the page; commands travel back as
 * navigations made by standIn.send(). The shared script has to run before the page's own, which
 * extends the webView object it creates. The C++ side keeps no state between requests, so each
 * load starts with an empty page.
 */
#include "tools/local_service/widget_pages.h"

#include <string>

namespace wombat::local_service {

namespace {

// Shared by every page: plain styles, the command bridge and the record of calls.
constexpr std::string_view kCommon = R"HTML(<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
  body { font: 15px/1.35 "DejaVu Sans", sans-serif; margin: 0; background: #fff; color: #1f2329; }
  #webView { padding: 8px 10px; }
  button { font: inherit; margin: 2px; border: 1px solid #c9ced6; border-radius: 14px; padding: 4px 12px;
           background: #fff; color: #1f2329; cursor: pointer; }
  button:hover { background: #f2f4f7; }
  .meta { color: #8a9099; font-size: 12px; }
  /* The chat: bubbles on the left for the other side, on the right for the user. */
  #messages { display: flex; flex-direction: column; gap: 6px; }
  #messages .item { display: flex; flex-direction: column; align-items: flex-start; max-width: 100%; }
  #messages .item.out { align-items: flex-end; }
  .bubble { max-width: 78%; padding: 7px 11px; border-radius: 16px 16px 16px 4px; background: #eef0f4;
            overflow-wrap: anywhere; white-space: pre-wrap; }
  .item.out .bubble { border-radius: 16px 16px 4px 16px; background: #2f7cf6; color: #fff; }
  .sender { font-size: 12px; font-weight: bold; color: #5b6470; margin-bottom: 2px; }
  .item.out .sender { display: none; }
  .item .meta { margin: 2px 6px 0; display: flex; gap: 4px; align-items: center; }
  .state { font-size: 11px; letter-spacing: -3px; padding-right: 3px; }
  .state.read { color: #2f7cf6; }
  .state.failed { color: #d93025; letter-spacing: 0; font-weight: bold; }
  .typing { font-style: italic; color: #8a9099; }
  .link { color: inherit; text-decoration: underline; }
  .attachment { display: block; margin: 4px 0 0; }
  .item.out .attachment { background: rgba(255, 255, 255, 0.9); }
  .rating { display: flex; gap: 2px; margin-top: 6px; }
  .rate { min-width: 40px; padding: 4px 8px; border-color: #f2b400; color: #c98e00; }
  .rate:hover { background: #fff6d6; }
  .day { align-self: center; margin: 8px 0 2px; padding: 2px 10px; border-radius: 10px; background: #f2f4f7;
         color: #5b6470; font-size: 12px; }
  /* The conversation list: one row per conversation with its time and unread count. */
  #conversations .item { display: flex; gap: 10px; align-items: center; padding: 10px 4px;
                         border-bottom: 1px solid #eceef1; cursor: pointer; }
  #conversations .item:hover, #conversations .item:focus { background: #f7f8fa; }
  .avatar { flex: none; width: 40px; height: 40px; border-radius: 50%; background: #dfe6f3; color: #2f5fa8;
            display: flex; align-items: center; justify-content: center; font-weight: bold; }
  .summary { flex: 1; min-width: 0; }
  .summary .title { font-weight: bold; }
  .summary .last { color: #5b6470; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
  .side { flex: none; display: flex; flex-direction: column; align-items: flex-end; gap: 4px; }
  .badge { min-width: 20px; padding: 1px 6px; border-radius: 10px; background: #2f7cf6; color: #fff;
           font-size: 12px; text-align: center; box-sizing: border-box; }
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
  // Times come as Unix seconds (or milliseconds, or a date text); absent or unreadable: none.
  standIn.date = function (value) {
    if (value === undefined || value === null || value === '') return null;
    var date = typeof value === 'number' ? new Date(value > 1e12 ? value : value * 1000) : new Date(value);
    return isNaN(date.getTime()) ? null : date;
  };
  standIn.time = function (date) {
    return date ? date.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' }) : '';
  };
  standIn.day = function (date) {
    if (!date) return '';
    var today = new Date();
    var yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
    if (date.toDateString() === today.toDateString()) return 'Today';
    if (date.toDateString() === yesterday.toDateString()) return 'Yesterday';
    return date.toLocaleDateString([], { day: 'numeric', month: 'long', year: 'numeric' });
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

// Two structures hold the chat: messages maps an id to its object, and order lists the ids as
// shown. addMessages appends a row for a new id and swaps the row of a known one in place; updates
// and deletions rebuild the list. When an update brings a new id, merge() moves the entry:
// updateMessage('a', {id: 42}) puts '42' in the slot 'a' had. Native code must pass ids as
// strings, as they are compared strictly. keepingBottom() measures before the change, because a
// new row alters the height: with a page of 1000 and a window of 600, scrollTop 352 still follows.
constexpr std::string_view kChatPage = R"HTML(<title>Chat</title>
<div id="webView">
  <button id="older" onclick="standIn.send('onScrollTop')">Older messages</button>
  <div id="loader" class="meta" hidden>Loading older messages&hellip;</div>
  <div id="messages"></div>
</div>
<script>
// The chat page: the messages as bubbles by sender, with sender, time and a delivery mark, day
// separators, attachments, rating buttons and the typing indicator.
(function () {
  var messages = {};  // id -> message object
  var order = [];
  var list = document.getElementById('messages');
  // The user's own messages go right; the operator's, the bot's and the service's go left.
  function isOwn(message) {
    var direction = String(message.direction || '');
    return direction.indexOf('u2') === 0 || direction === 'out';
  }
  function senderOf(message) {
    var from = message.from || message.author;
    if (from && typeof from === 'object' && from.name) return String(from.name);
    return isOwn(message) ? 'You' : 'Support';
  }
  // Delivery as a small mark: a clock while it goes, one tick when sent, two when read.
  var marks = { sending: '\u{1F552}', loading: '\u{1F552}', sent: '\u2713', delivered: '\u2713\u2713',
                read: '\u2713\u2713', failed: '!', error: '!' };
  var markNames = { sending: 'Sending', loading: 'Sending', sent: 'Sent', delivered: 'Delivered', read: 'Read',
                    failed: 'Not sent', error: 'Not sent' };
  // A message's text with its web addresses as links; a click asks the app to open the address.
  function withLinks(text) {
    var element = standIn.element('div', undefined, 'text');
    var address = /https?:\/\/[^\s<>"']+/g;
    var last = 0, found;
    while ((found = address.exec(text)) !== null) {
      element.appendChild(document.createTextNode(text.slice(last, found.index)));
      var link = standIn.element('a', found[0], 'link');
      link.href = link.dataset.url = found[0];
      link.onclick = function (event) {
        event.preventDefault();
        standIn.send('openLink', { url: this.dataset.url });
      };
      element.appendChild(link);
      last = found.index + found[0].length;
    }
    element.appendChild(document.createTextNode(text.slice(last)));
    return element;
  }
  function makeRow(id) {
    var message = messages[id];
    var own = isOwn(message);
    var row = standIn.element('div', undefined, 'item ' + (own ? 'out' : 'in'));
    row.id = 'message-' + id;
    row.dataset.direction = message.direction || '';
    var date = standIn.date(message.created);
    row.dataset.day = standIn.day(date);
    var bubble = standIn.element('div', undefined, 'bubble');
    bubble.appendChild(standIn.element('div', senderOf(message), 'sender'));
    bubble.appendChild(withLinks(standIn.text(message.body || '')));
    (message.attachments || []).forEach(function (attachment) {
      var link = standIn.element('button', '\u{1F4CE} ' + (attachment.filename || attachment.url || 'attachment'), 'attachment');
      link.onclick = function () { standIn.send('downloadAttachMessage', { messageId: id }); };
      bubble.appendChild(link);
    });
    // A rating request: one button per mark, each sending its mark as the vote.
    if (message.type === 'vote') {
      var rating = standIn.element('div', undefined, 'rating');
      [1, 2, 3, 4, 5].forEach(function (value) {
        var mark = standIn.element('button', '\u2605 ' + value, 'rate');
        mark.setAttribute('aria-label', 'Rate ' + value + ' of 5');
        mark.onclick = function () { standIn.send('sendEvaluation', { messageId: id, value: value }); };
        rating.appendChild(mark);
      });
      bubble.appendChild(rating);
    }
    if (message.inputStatus) bubble.appendChild(standIn.element('div', 'typing\u2026', 'typing'));
    row.appendChild(bubble);
    var meta = standIn.element('div', undefined, 'meta');
    meta.appendChild(standIn.element('span', standIn.time(date), 'time'));
    var status = String(message.status || '');
    var state = standIn.element('span', own ? (marks[status] || '') : '', 'state ' + status);
    state.dataset.status = status;
    if (markNames[status]) state.title = markNames[status];
    meta.appendChild(state);
    row.appendChild(meta);
    return row;
  }
  // A day's first message gets the day's name above it.
  function separatorBefore(row, previous) {
    if (!row.dataset.day || (previous && previous.dataset.day === row.dataset.day)) return null;
    return standIn.element('div', row.dataset.day, 'day');
  }
  function append(row) {
    var rows = list.querySelectorAll('.item');
    var separator = separatorBefore(row, rows.length ? rows[rows.length - 1] : null);
    if (separator) list.appendChild(separator);
    list.appendChild(row);
  }
  function render() {
    list.textContent = '';
    order.forEach(function (id) { append(makeRow(id)); });
  }
  // The page opens at its newest message and follows new ones while the reader is at the bottom;
  // a reader who scrolled up to older ones stays there.
  function atBottom() {
    var page = document.scrollingElement;
    return page.scrollTop + window.innerHeight >= page.scrollHeight - 48;
  }
  function keepingBottom(change) {
    return function () {
      var follow = atBottom();
      var result = change.apply(this, arguments);
      if (follow) window.scrollTo(0, document.scrollingElement.scrollHeight);
      return result;
    };
  }
  var following = true;
  window.addEventListener('scroll', function () { following = atBottom(); });
  window.addEventListener('resize', function () {
    if (following) window.scrollTo(0, document.scrollingElement.scrollHeight);
  });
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
    addMessages: keepingBottom(function (added) {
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
          append(makeRow(id));
          return;
        }
        var shown = document.getElementById('message-' + id);
        if (shown) shown.replaceWith(makeRow(id)); else rebuild = true;
      });
      if (rebuild) render();
    }),
    updateMessage: keepingBottom(function (id, json) { standIn.record('updateMessage', arguments); merge(id, json); render(); }),
    updateMessageAttachment: keepingBottom(function (id, json) {
      standIn.record('updateMessageAttachment', arguments);
      if (messages[id]) messages[id].attachments = Array.isArray(json) ? json : [json];
      render();
    }),
    updateMessageInputStatus: keepingBottom(function (id, json) {
      standIn.record('updateMessageInputStatus', arguments);
      if (messages[id]) messages[id].inputStatus = json;
      render();
    }),
    deleteMessage: keepingBottom(function (id) {
      standIn.record('deleteMessage', arguments);
      delete messages[id];
      order = order.filter(function (other) { return other !== id; });
      render();
    }),
    showBackContentLoader: function () { standIn.record('showBackContentLoader', arguments); document.getElementById('loader').hidden = false; },
    hideBackContentLoader: function () { standIn.record('hideBackContentLoader', arguments); document.getElementById('loader').hidden = true; }
  });
})();
</script>
)HTML";

// Each call changes the conversations array and then rebuilds all rows from it. merged() folds a
// list of one-member objects into one, so [{id: 3}, {last_update: 5}] becomes {id: 3, last_update:
// 5}, and a missing value becomes an empty object. An update is assigned member by member, so a
// new part_last replaces the old one whole. The avatar takes at most two initials: "Support Team"
// gives "ST", and no name gives "S". An unread count of 100 shows as "99+" while its label keeps
// the exact number, and zero shows no badge. Updates and removals need the id as a string.
constexpr std::string_view kListPage = R"HTML(<title>Conversations</title>
<div id="webView"><div id="conversations"></div></div>
<script>
// The conversation list: one row per conversation with its last message, time and unread count;
// a tap selects it.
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
      var last = merged(conversation.part_last);
      var row = standIn.element('div', undefined, 'item');
      row.id = 'conversation-' + id;
      var admin = merged(conversation.last_admin);
      var initials = String(admin.name || 'S').split(' ').map(function (word) { return word.charAt(0); }).join('');
      row.appendChild(standIn.element('div', initials.slice(0, 2).toUpperCase(), 'avatar'));
      var summary = standIn.element('div', undefined, 'summary');
      summary.appendChild(standIn.element('div', 'Conversation ' + id, 'title'));
      summary.appendChild(standIn.element('div', standIn.text(last.body || ''), 'last'));
      row.appendChild(summary);
      var side = standIn.element('div', undefined, 'side');
      var date = standIn.date(last.created !== undefined ? last.created : conversation.last_update);
      var day = standIn.day(date);
      side.appendChild(standIn.element('span', day === 'Today' ? standIn.time(date) : day, 'meta time'));
      var unread = Number(conversation.user_unread_count || 0);
      if (unread > 0) {
        var badge = standIn.element('span', unread > 99 ? '99+' : String(unread), 'badge');
        badge.setAttribute('aria-label', unread + ' unread');
        side.appendChild(badge);
      }
      row.appendChild(side);
      row.onclick = function () { standIn.send('selectDialogue', { conversationId: id }); };
      // A row is a link to its conversation for the keyboard too: Tab reaches it, Return or Space opens it.
      row.tabIndex = 0;
      row.setAttribute('role', 'link');
      row.onkeydown = function (event) {
        if (event.key !== 'Enter' && event.key !== ' ') return;
        event.preventDefault();
        row.onclick();
      };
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

// The height is measured after the title and text are in place, since getBoundingClientRect() lays
// the page out with its new content. It covers the padding and the Close button too, and is
// rounded up so that no fraction is cut off: 120.25 is reported as height=121. Clearing the box
// first lets a second initPopup replace the first. A body without text shows its own JSON instead,
// and absent data counts as an empty body.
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

// This page sends no command of its own; the waiting line stays until native code calls
// initCalendlyWidget, and a later call overwrites the earlier text. The values are set through
// textContent, so markup in them appears as plain characters. A url or signature absent from the
// data shows as the word "undefined", which makes an incomplete call visible on the page.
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

// Puts a page together from fixed text and one of the page constants. The body is inserted as it
// stands, without escaping, so it has to be finished markup and not text from a request. The views
// are copied into the response's string, which therefore does not depend on the argument's
// lifetime.
Response htmlPage(std::string_view body) {
  Response response;
  response.contentType = "text/html; charset=utf-8";
  // The doctype comes first to put the browser in standards mode, where document.scrollingElement,
  // against which the chat page measures its scroll position, is the html element.
  response.body = "<!DOCTYPE html>\n<html>\n<head>\n";
  // The shared script belongs in the head because scripts run in document order: it creates
  // window.standIn and window.webView, and each page then adds its functions with Object.assign,
  // which throws if webView does not exist yet. Assigning onto the object also keeps the shared
  // methodComplete. Commands are built there too: send('sendEvaluation', {messageId: 7, value: 5})
  // yields the command followed by "?messageId=7&value=5", and without parameters the question
  // mark is left out. Numeric times above 1e12 are read as milliseconds, so 1700000000 is
  // multiplied by 1000 while 1700000000000 is used unchanged.
  response.body += kCommon;
  response.body += "</head>\n<body>\n";
  // Within each page constant the markup stands before the script. The chat and list scripts look
  // up their container once, as they run, so moving a script above its markup would leave them
  // holding null and break the first render.
  response.body += body;
  response.body += "</body>\n</html>\n";
  // With no-store the browser keeps no copy, so each load asks the server again and gets the page
  // compiled into the running program, not one left over from an earlier run.
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

}  // namespace

// Matching is exact and case-sensitive, first on the prefix and then on what follows it. The path
// has to arrive without its query, because "list/?a=1" matches none of the names below. No value
// means that the path belongs to no widget page, which leaves the answer to the caller.
std::optional<Response> widgetPage(std::string_view path) {
  // substr() shortens its count to what is there, so a path shorter than the prefix, even an empty
  // one, just compares unequal.
  if (path.substr(0, kWidgetPagesPath.size()) != kWidgetPagesPath) return std::nullopt;
  // This must follow the prefix check: substr() throws std::out_of_range when the start lies
  // beyond the end. A path equal to the prefix starts exactly at its end, which is allowed and
  // gives an empty page name.
  const std::string_view page = path.substr(kWidgetPagesPath.size());
  // The prefix alone, with its closing slash, names the chat. The page comes without messages:
  // rows appear once native code calls addMessages, whereas initDialogue only stores the settings
  // it was given.
  if (page.empty()) return htmlPage(kChatPage);
  // The trailing slash is part of the name here and for the pop-up, so "list" without it finds
  // nothing and is not redirected.
  if (page == "list/") return htmlPage(kListPage);
  if (page == "popup/") return htmlPage(kPopupPage);
  // Unlike the two names above, this one has no trailing slash; "calendly/" is not found.
  if (page == "calendly") return htmlPage(kCalendlyPage);
  return std::nullopt;
}

}  // namespace wombat::local_service
