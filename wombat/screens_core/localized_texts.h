#pragma once

#include <string>
#include <string_view>

namespace wombat {

// The library's user-visible texts. Each is looked up in the library bundle's strings table once,
// on first use, and kept for the life of the process: a key the table lacks reads as the key
// itself, and every text is empty when the library's bundle cannot be found.

/// The library bundle's text for `key`, looked up afresh on every call.
std::string lookUpLocalizedText(std::string_view key);

/// Placeholder of the message composer.
const std::string& localizedWriteMessageText();
/// Placeholder of the composer while a bot waits for the user's answer.
const std::string& localizedBotAnswerHintText();
/// The composer's note when an edit would make the message longer than the service takes.
const std::string& localizedMessageTooLongText();
/// The composer's note when the edit was cut inside one character longer than a whole message.
const std::string& localizedCharacterTooLongText();
/// Titles of the floating button's messenger items.
const std::string& localizedWriteUsVkontakteText();
const std::string& localizedWriteUsViberText();
const std::string& localizedWriteUsTelegramText();
const std::string& localizedWriteUsFacebookText();
/// Title of the dialog list, and the title and description of its empty state.
const std::string& localizedDialogsTitleText();
const std::string& localizedDialogsEmptyText();
const std::string& localizedDialogsEmptyDetailsText();
/// The message bubble's text for a rating request.
const std::string& localizedOperatorFeedbackText();
/// Label of the powered-by view.
const std::string& localizedPoweredByText();
/// Label of the composer's overlay while sending is blocked (its key is a Russian sentence).
const std::string& localizedSendingBlockedText();
/// Title and description of the connection-error state; the title is also what the host's error
/// handler gets when authentication fails for want of a connection.
const std::string& localizedNoInternetText();
const std::string& localizedNoInternetDetailsText();
/// Title and description of the server-error state and the other error states.
const std::string& localizedServerErrorText();
const std::string& localizedServerErrorDetailsText();
/// Title of the error view's retry button.
const std::string& localizedRetryText();

/// Names a screen reader gives the library's controls that show no text: the floating chat button,
/// the chat header's menu and close buttons, a close button of a card or bubble, the composer's text
/// view, its send button and its help button.
const std::string& localizedChatButtonName();
const std::string& localizedConversationsButtonName();
const std::string& localizedCloseChatButtonName();
const std::string& localizedCloseButtonName();
const std::string& localizedMessageFieldName();
const std::string& localizedSendButtonName();
const std::string& localizedHelpButtonName();
/// The dialog list's back button to the conversation and its button that starts a new one.
const std::string& localizedBackButtonName();
const std::string& localizedNewConversationButtonName();

/// The no-connection title looked up afresh on every call.
std::string lookUpNoInternetText();

}  // namespace wombat
