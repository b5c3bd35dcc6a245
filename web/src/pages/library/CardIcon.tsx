import { iconPath, type CardIcon as Icon } from './library-cards';

export function CardIcon({ icon }: { icon: Icon }) {
  return (
    <svg className="card-icon" width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
      <path d={iconPath(icon)} fill="none" stroke="currentColor" strokeWidth="1.3" strokeLinejoin="round" />
    </svg>
  );
}
