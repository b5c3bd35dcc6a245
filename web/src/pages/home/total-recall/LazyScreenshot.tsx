import { useEffect, useRef, useState } from 'react';
import { invoke } from '../../../bridge/bridge';
import { t } from '../../../i18n/translate';
import { useObjectUrlState } from '../use-object-url';

// How close to the visible area a screenshot starts loading.
const LOAD_MARGIN_PX = 240;

// A Total Recall screenshot that loads only once it comes near the view (or at
// once when `eager`); its temporary address goes with the element or the path.
export function LazyScreenshot({ path, eager = false, className = '' }: { path: string; eager?: boolean; className?: string }) {
  const element = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(eager || typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    if (near || !element.current) return undefined;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setNear(true);
    }, { rootMargin: `${LOAD_MARGIN_PX}px` });
    observer.observe(element.current);
    return () => observer.disconnect();
  }, [near]);
  const { url, failed } = useObjectUrlState(near ? path : null, () => invoke('get_total_recall_image', { path }), 'image/jpeg');

  return (
    <div ref={element} className={`recall-screenshot ${className}`} data-path={path}>
      {url ? (
        <img src={url} alt="" draggable={false} />
      ) : (
        <span className="recall-screenshot-placeholder">{failed ? t('home.totalRecall.imageLoadFailed') : ''}</span>
      )}
    </div>
  );
}
