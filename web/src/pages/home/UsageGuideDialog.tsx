import { useHotkey } from '../../hotkey/HotkeyContext';
import { hotkeyDisplayKeys } from '../../hotkey/key-names';
import { t } from '../../i18n/translate';
import { UsageModesContent } from '../../onboarding/UsageModesContent';
import { Modal } from '../../shell/Modal';

function actionName(action: string): string {
  if (action === 'VoiceInput') return t('home.hotkey.startOrEndVoice');
  if (action === 'VoiceAssistant') return t('home.hotkey.invokeAssistant');
  return t('home.hotkey.noAction');
}

// What a short and a long press of the hotkey do, with the conversation each gives.
export function UsageGuideDialog({ onClose }: { onClose: () => void }) {
  const { unifiedHotkey, freemodeHotkey, shortPressAction, longPressAction } = useHotkey();
  const hotkey = unifiedHotkey ?? freemodeHotkey;
  const keys = hotkey?.keys?.length ? hotkeyDisplayKeys(hotkey).join(' + ') : null;
  const title = t('home.hotkey.modalTitle', { shortAction: actionName(shortPressAction), longAction: actionName(longPressAction) });
  let subtitle;
  if (keys === null) subtitle = t('home.hotkey.modalSubtitleNoShortcut');
  else if (shortPressAction === 'None' && longPressAction === 'None') subtitle = t('home.hotkey.modalSubtitleNoAction');
  else {
    subtitle = (
      <>
        {t('home.hotkey.modalSubtitlePrefix')} <kbd className="hotkey-keycap">{keys}</kbd> {t('home.hotkey.modalSubtitleSuffix')}
      </>
    );
  }
  return (
    <Modal title={title} onClose={onClose} className="usage-guide">
      <p className="history-hint">{subtitle}</p>
      <UsageModesContent shortcut={keys ?? t('home.hotkey.notSet')} shortAction={shortPressAction} longAction={longPressAction} />
      <footer className="modal-footer">
        <button type="button" className="button-secondary" onClick={onClose}>
          {t('home.hotkey.closeModal')}
        </button>
      </footer>
    </Modal>
  );
}
