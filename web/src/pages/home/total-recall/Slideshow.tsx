import { useEffect, useState } from 'react';
import { t } from '../../../i18n/translate';
import { LazyScreenshot } from './LazyScreenshot';

const STEP_MS = 1500;

// The episode's screenshots one after the other. Only the current picture and
// its neighbours are loaded: an episode may hold hundreds of full screenshots.
export function Slideshow({ paths, start, onClose }: { paths: string[]; start: number; onClose: () => void }) {
  const last = paths.length - 1;
  const [index, setIndex] = useState(Math.min(Math.max(start, 0), Math.max(last, 0)));
  const [playing, setPlaying] = useState(true);

  useEffect(() => {
    if (!playing) return undefined;
    if (index >= last) {
      setPlaying(false);
      return undefined;
    }
    const timer = setTimeout(() => setIndex((current) => current + 1), STEP_MS);
    return () => clearTimeout(timer);
  }, [playing, index, last]);

  const toggle = () => {
    if (playing) {
      setPlaying(false);
      return;
    }
    if (index >= last) setIndex(0);
    setPlaying(true);
  };

  useEffect(() => {
    // Caught before the page's other handlers: Escape closes only the slideshow.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' && event.key !== ' ') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.key === 'Escape') onClose();
      else if (paths.length > 1) toggle();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  });

  return (
    <div className="recall-slideshow-overlay" role="dialog" aria-modal="true" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <button type="button" className="recall-slideshow-close" aria-label={t('home.totalRecall.closePreview')} onClick={onClose}>
        ×
      </button>
      <div className="recall-slideshow-frame" onClick={(event) => event.target === event.currentTarget && onClose()}>
        {paths.map((path, position) =>
          Math.abs(position - index) <= 1 ? (
            <div key={`${position}:${path}`} className={position === index ? 'recall-slide current' : 'recall-slide'} onClick={(event) => event.stopPropagation()}>
              <LazyScreenshot path={path} eager />
            </div>
          ) : null,
        )}
      </div>
      <div className="recall-slideshow-bar">
        <span className="recall-slideshow-label">{t('home.totalRecall.photoLabel', { index: index + 1 })}</span>
        {paths.length > 1 && (
          <button type="button" className="recall-slideshow-toggle" title={t(playing ? 'home.totalRecall.pause' : 'home.totalRecall.play')}
            aria-label={t(playing ? 'home.totalRecall.pause' : 'home.totalRecall.play')} onClick={toggle}>
            {playing ? '❚❚' : '▶'}
          </button>
        )}
      </div>
    </div>
  );
}
