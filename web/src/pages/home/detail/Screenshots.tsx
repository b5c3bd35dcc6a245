import { useEffect, useState, type PointerEvent } from 'react';
import { invoke } from '../../../bridge/bridge';
import { useObjectUrl } from '../use-object-url';

const loadScreenshot = (path: string) => () => invoke('get_screenshot_image', { screenshotPath: path });

// A screenshot of a record as a small picture, a button when it opens; nothing when it cannot be loaded.
export function ScreenshotThumb({ path, onOpen }: { path: string; onOpen?: (path: string) => void }) {
  const url = useObjectUrl(path, loadScreenshot(path), 'image/jpeg');
  if (!url) return null;
  if (!onOpen) {
    return (
      <span className="screenshot-thumb">
        <img src={url} alt="" />
      </span>
    );
  }
  return (
    <button
      type="button"
      className="screenshot-thumb"
      onClick={(event) => {
        event.stopPropagation();
        onOpen(path);
      }}
    >
      <img src={url} alt="" />
    </button>
  );
}

const MIN_ZOOM = 0.5;
const MAX_ZOOM = 5;
const clampZoom = (zoom: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));

// The screenshot over the whole window, with pan and zoom; drawn once its own load succeeded.
export function ZoomPreview({ path, onClose }: { path: string; onClose: () => void }) {
  const url = useObjectUrl(path, loadScreenshot(path), 'image/jpeg');
  const [zoom, setZoom] = useState(1);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const [drag, setDrag] = useState<{ x: number; y: number } | null>(null);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onClose]);

  if (!url) return null;
  const move = (event: PointerEvent) => {
    if (!drag) return;
    setOffset({ x: event.clientX - drag.x, y: event.clientY - drag.y });
  };
  return (
    <div className="zoom-preview-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <img
        className="zoom-preview-image"
        src={url}
        alt=""
        draggable={false}
        style={{ transform: `translate(${offset.x}px, ${offset.y}px) scale(${zoom})` }}
        onWheel={(event) => setZoom((value) => clampZoom(value + (event.deltaY < 0 ? 0.1 : -0.1)))}
        onDoubleClick={() => setZoom((value) => (value >= 2 ? 1 : clampZoom(value * 2)))}
        onPointerDown={(event) => setDrag({ x: event.clientX - offset.x, y: event.clientY - offset.y })}
        onPointerMove={move}
        onPointerUp={() => setDrag(null)}
      />
    </div>
  );
}
