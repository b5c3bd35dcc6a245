import { useCallback, useMemo, useRef, useState } from 'react';
import { t } from '../../i18n/translate';
import { useOutsidePress } from './use-outside-press';
import './common.css';

export interface SelectOption {
  value: string;
  label: string;
  tag?: string;
  disabled?: boolean;
}

export interface SelectGroup {
  label: string;
  options: SelectOption[];
}

const SEARCH_FROM = 10;

function isGroup(entry: SelectOption | SelectGroup): entry is SelectGroup {
  return 'options' in entry;
}

// The options left by a search (label, case-insensitive), empty groups dropped.
export function filterOptions(entries: (SelectOption | SelectGroup)[], search: string): (SelectOption | SelectGroup)[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return entries;
  const matches = (option: SelectOption) => option.label.toLowerCase().includes(needle);
  return entries.flatMap((entry): (SelectOption | SelectGroup)[] => {
    if (!isGroup(entry)) return matches(entry) ? [entry] : [];
    const options = entry.options.filter(matches);
    return options.length ? [{ ...entry, options }] : [];
  });
}

// The next option that can be chosen from `from` in `step` direction, wrapping around.
export function nextEnabled(options: SelectOption[], from: number, step: 1 | -1): number {
  for (let moved = 1; moved <= options.length; moved++) {
    const index = (((from + step * moved) % options.length) + options.length) % options.length;
    if (!options[index]?.disabled) return index;
  }
  return -1;
}

// The select of the settings pages: a button with the chosen label, a list that
// drops down, with a search field once there are more than ten options.
export function SearchableSelect({
  value,
  options,
  onChange,
  searchable = true,
  selectedLabel,
  placeholder,
  ariaLabel,
  disabled = false,
  onOpen,
}: {
  value: string;
  options: (SelectOption | SelectGroup)[];
  onChange: (value: string) => void;
  searchable?: boolean;
  selectedLabel?: string;
  placeholder?: string;
  ariaLabel?: string;
  disabled?: boolean;
  onOpen?: () => void;
}) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [highlight, setHighlight] = useState(-1);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => {
    setOpen(false);
    setSearch('');
    setHighlight(-1);
  }, []);
  useOutsidePress(box, open, close);

  const all = useMemo(() => options.flatMap((entry) => (isGroup(entry) ? entry.options : [entry])), [options]);
  const shown = useMemo(() => filterOptions(options, search), [options, search]);
  const flat = useMemo(() => shown.flatMap((entry) => (isGroup(entry) ? entry.options : [entry])), [shown]);
  const chosen = all.find((option) => option.value === value);

  const openList = () => {
    if (disabled) return;
    onOpen?.();
    setOpen(true);
    setHighlight(flat.findIndex((option) => option.value === value));
  };
  const pick = (option: SelectOption) => {
    if (option.disabled) return;
    onChange(option.value);
    close();
  };
  const onKeyDown = (event: React.KeyboardEvent) => {
    if (!open) {
      if (event.key === 'Enter' || event.key === ' ' || event.key === 'ArrowDown') {
        event.preventDefault();
        openList();
      }
      return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      close();
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight((index) => nextEnabled(flat, index < 0 && event.key === 'ArrowDown' ? -1 : index, event.key === 'ArrowDown' ? 1 : -1));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const option = flat[highlight];
      if (option) pick(option);
    }
  };

  const renderOption = (option: SelectOption) => {
    const index = flat.indexOf(option);
    const classes = ['select-option', option.value === value ? 'selected' : '', index === highlight ? 'highlighted' : ''];
    return (
      <li key={option.value} role="option" aria-selected={option.value === value} aria-disabled={option.disabled}>
        <button type="button" className={classes.join(' ').trim()} disabled={option.disabled} onClick={() => pick(option)}>
          <span>{option.label}</span>
          {option.tag && <span className="select-tag">{option.tag}</span>}
        </button>
      </li>
    );
  };

  return (
    <div className="searchable-select" ref={box} onKeyDown={onKeyDown}>
      <button type="button" className="select-button" aria-haspopup="listbox" aria-expanded={open} aria-label={ariaLabel}
        disabled={disabled} onClick={() => (open ? close() : openList())}>
        <span>{selectedLabel ?? chosen?.label ?? placeholder ?? t('common.select')}</span>
        <span aria-hidden="true">▾</span>
      </button>
      {open && (
        <div className="select-popup">
          {searchable && all.length > SEARCH_FROM && (
            <input className="select-search" autoFocus value={search} placeholder={t('common.search')} spellCheck={false}
              onChange={(event) => {
                setSearch(event.target.value);
                setHighlight(-1);
              }} />
          )}
          <ul role="listbox">
            {shown.map((entry) =>
              isGroup(entry) ? (
                <li key={`group-${entry.label}`} className="select-group">
                  <div className="select-group-label">{entry.label}</div>
                  <ul>{entry.options.map(renderOption)}</ul>
                </li>
              ) : (
                renderOption(entry)
              ),
            )}
            {flat.length === 0 && <li className="select-empty">{t('common.noMatchingOptions')}</li>}
          </ul>
        </div>
      )}
    </div>
  );
}
