import { useCallback, useMemo, useRef, useState } from 'react';
import { t } from '../../../i18n/translate';
import { useOutsidePress } from '../../common/use-outside-press';
import { COMMON_LANGUAGES, LANGUAGES, languageName, supportsLanguage, type Language } from './languages';

// What a search leaves: languages whose code, English or own name holds the text.
export function matchLanguages(search: string): Language[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return LANGUAGES;
  return LANGUAGES.filter((language) =>
    [language.code, language.english, language.native].some((name) => name.toLowerCase().includes(needle)),
  );
}

// The recognition language picker: "auto", the common languages, then all
// others by name; a language the speech provider cannot recognise asks first
// whether to switch to the cloud service.
export function LanguagePicker({
  value,
  provider,
  onChoose,
}: {
  value: string | null | undefined;
  provider: string | null | undefined;
  onChoose: (code: string, switchToCloud: boolean) => void;
}) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [confirming, setConfirming] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => {
    setOpen(false);
    setSearch('');
    setConfirming(null);
  }, []);
  useOutsidePress(box, open, close);

  const current = !value || value === 'auto' ? t('settings.transcription.autoDetect') : languageName(value);
  const matches = useMemo(() => matchLanguages(search), [search]);
  const common = matches.filter((language) => COMMON_LANGUAGES.includes(language.code));
  const others = matches
    .filter((language) => !COMMON_LANGUAGES.includes(language.code))
    .sort((a, b) => languageName(a.code).localeCompare(languageName(b.code)));
  const needle = search.trim().toLowerCase();
  const autoLabel = t('settings.transcription.autoDetect');
  const showAuto = !needle || 'auto'.includes(needle) || autoLabel.toLowerCase().includes(needle);

  const choose = (code: string) => {
    if (!supportsLanguage(provider, code)) {
      setConfirming(code);
      return;
    }
    onChoose(code, false);
    close();
  };
  const option = (code: string, native: string, english?: string) => (
    <li key={code}>
      <button type="button" role="option" aria-selected={(value || 'auto') === code} className="language-option" onClick={() => choose(code)}>
        <span>{native}</span>
        {english && <span className="language-english">{english}</span>}
        {!supportsLanguage(provider, code) && <span className="select-tag">{t('settings.transcription.langPicker.unsupported')}</span>}
        {(value || 'auto') === code && <span aria-hidden="true">✓</span>}
      </button>
    </li>
  );

  return (
    <div className="searchable-select language-picker" ref={box}>
      <button type="button" className="select-button" aria-haspopup="listbox" aria-expanded={open} onClick={() => (open ? close() : setOpen(true))}>
        <span>{current}</span>
        <span aria-hidden="true">▾</span>
      </button>
      {open && (
        <div className="select-popup language-popup">
          {confirming ? (
            <div className="language-confirm">
              <p>{t('settings.transcription.langPicker.unsupportedTitle', { lang: languageName(confirming) })}</p>
              <p className="setting-row-hint">{t('settings.transcription.langPicker.switchDesc', { name: t('app.name') })}</p>
              <div className="modal-footer">
                <button type="button" className="button-secondary" onClick={() => setConfirming(null)}>{t('common.cancel')}</button>
                <button type="button" className="button-primary" onClick={() => {
                  onChoose(confirming, true);
                  close();
                }}>{t('settings.transcription.langPicker.switch')}</button>
              </div>
            </div>
          ) : (
            <>
              <input className="select-search" autoFocus value={search} spellCheck={false}
                placeholder={t('settings.transcription.langPicker.search')} onChange={(event) => setSearch(event.target.value)} />
              <ul role="listbox">
                {showAuto && option('auto', autoLabel)}
                {common.length > 0 && (
                  <li className="select-group">
                    <div className="select-group-label">{t('settings.transcription.langPicker.common')}</div>
                    <ul>{common.map((language) => option(language.code, language.native, language.english))}</ul>
                  </li>
                )}
                {others.length > 0 && (
                  <li className="select-group">
                    <div className="select-group-label">{t('settings.transcription.langPicker.all')}</div>
                    <ul>{others.map((language) => option(language.code, language.native, language.english))}</ul>
                  </li>
                )}
                {!showAuto && matches.length === 0 && <li className="select-empty">{t('settings.transcription.langPicker.noMatch')}</li>}
              </ul>
            </>
          )}
        </div>
      )}
    </div>
  );
}
