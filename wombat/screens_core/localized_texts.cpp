/*
 * Serves the library's user-visible strings from its bundle in two ways. The plain look-ups ask
 * the bundle again on each call, so they follow a later change of bundle or preferred languages.
 * The functions stamped out by the macro go through the same look-up but freeze its first result
 * and hand out a reference to it. The bundle and languages must therefore be set before the first
 * read of a frozen text.
 */
#include "wombat/screens_core/localized_texts.h"

#include "wombat/model/info_plist.h"

namespace wombat {

// Holds no state of its own, so what it returns depends on the bundle and languages set at the
// moment of the call.
std::string lookUpLocalizedText(std::string_view key) { return localize(std::string(key), AppType::sdk); }

// Shares its key with localizedNoInternetText; change both together, or the fresh and the frozen
// title would come from different entries.
std::string lookUpNoInternetText() { return lookUpLocalizedText("wb_lib.no_internet"); }

// One function-local constant per text: each is created once, on its own first read, even when
// two threads read it first at the same moment.
#define WOMBAT_LOCALIZED_TEXT(function, key)                  \
  const std::string& function() {                             \
    static const std::string text = lookUpLocalizedText(key); \
    return text;                                              \
  }

// The key must match the strings table exactly, since a mistyped one is shown to the user as its
// own text. If localizedNoInternetText is first read under "ru" and the language then becomes
// "en", it still returns the Russian text, while lookUpNoInternetText returns the English one.
WOMBAT_LOCALIZED_TEXT(localizedWriteMessageText, "wb_sdk.messages.write_message")
WOMBAT_LOCALIZED_TEXT(localizedBotAnswerHintText, "wb_sdk.bot_answer_hint")
WOMBAT_LOCALIZED_TEXT(localizedMessageTooLongText, "wb_sdk.messages.too_long")
WOMBAT_LOCALIZED_TEXT(localizedCharacterTooLongText, "wb_sdk.messages.character_too_long")
WOMBAT_LOCALIZED_TEXT(localizedWriteUsVkontakteText, "wb_sdk.button.write_us_vkontakte")
WOMBAT_LOCALIZED_TEXT(localizedWriteUsViberText, "wb_sdk.button.write_us_viber")
WOMBAT_LOCALIZED_TEXT(localizedWriteUsTelegramText, "wb_sdk.button.write_us_telegram")
WOMBAT_LOCALIZED_TEXT(localizedWriteUsFacebookText, "wb_sdk.button.write_us_facebook")
WOMBAT_LOCALIZED_TEXT(localizedDialogsTitleText, "wb_sdk.dialogs.title")
WOMBAT_LOCALIZED_TEXT(localizedDialogsEmptyText, "wb_sdk.dialogs.empty")
WOMBAT_LOCALIZED_TEXT(localizedDialogsEmptyDetailsText, "wb_sdk.dialogs.empty_details")
WOMBAT_LOCALIZED_TEXT(localizedOperatorFeedbackText, "wb_sdk.messages.operator_feedback")
WOMBAT_LOCALIZED_TEXT(localizedPoweredByText, "wb_sdk.powered_by")
WOMBAT_LOCALIZED_TEXT(localizedSendingBlockedText, "Отправка заблокирована")
WOMBAT_LOCALIZED_TEXT(localizedNoInternetText, "wb_lib.no_internet")
WOMBAT_LOCALIZED_TEXT(localizedNoInternetDetailsText, "wb_lib.no_internet_details")
WOMBAT_LOCALIZED_TEXT(localizedServerErrorText, "wb_lib.server_error")
WOMBAT_LOCALIZED_TEXT(localizedServerErrorDetailsText, "wb_lib.server_error_details")
WOMBAT_LOCALIZED_TEXT(localizedRetryText, "wb_lib.retry")
WOMBAT_LOCALIZED_TEXT(localizedChatButtonName, "wb_sdk.accessibility.chat_button")
WOMBAT_LOCALIZED_TEXT(localizedConversationsButtonName, "wb_sdk.accessibility.conversations")
WOMBAT_LOCALIZED_TEXT(localizedCloseChatButtonName, "wb_sdk.accessibility.close_chat")
WOMBAT_LOCALIZED_TEXT(localizedCloseButtonName, "wb_sdk.accessibility.close")
WOMBAT_LOCALIZED_TEXT(localizedMessageFieldName, "wb_sdk.accessibility.message")
WOMBAT_LOCALIZED_TEXT(localizedSendButtonName, "wb_sdk.accessibility.send")
WOMBAT_LOCALIZED_TEXT(localizedHelpButtonName, "wb_sdk.accessibility.help")
WOMBAT_LOCALIZED_TEXT(localizedBackButtonName, "wb_sdk.accessibility.back")
WOMBAT_LOCALIZED_TEXT(localizedNewConversationButtonName, "wb_sdk.accessibility.new_conversation")

#undef WOMBAT_LOCALIZED_TEXT

}  // namespace wombat
