import './common.css';

// An on/off switch.
export function Switch({
  checked,
  onChange,
  label,
  disabled = false,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: string;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      className={checked ? 'switch on' : 'switch'}
      onClick={(event) => {
        event.stopPropagation();
        onChange(!checked);
      }}
    >
      <span className="switch-knob" />
    </button>
  );
}

// A settings row: a title with its hint on the left, the control on the right.
export function SettingRow({ title, hint, icon, children }: { title: string; hint?: string; icon?: React.ReactNode; children: React.ReactNode }) {
  return (
    <div className="setting-row">
      {icon && <span className="setting-row-icon" aria-hidden="true">{icon}</span>}
      <div className="setting-row-text">
        <div className="setting-row-title">{title}</div>
        {hint && <div className="setting-row-hint">{hint}</div>}
      </div>
      {children}
    </div>
  );
}

// A titled card of rows.
export function SettingCard({ title, children }: { title?: string; children: React.ReactNode }) {
  return (
    <section className="setting-card">
      {title && <h2 className="setting-card-title">{title}</h2>}
      {children}
    </section>
  );
}
