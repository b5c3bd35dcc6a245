import { useLayoutEffect, useRef } from 'react';
import { PLAIN_INPUT } from './input-attributes';

// A one-row text area that grows with its content.
export function GrowingTextArea(props: { value: string; placeholder: string; onChange: (text: string) => void; readOnly?: boolean; className?: string }) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    area.style.height = 'auto';
    area.style.height = `${area.scrollHeight}px`;
  }, [props.value]);
  return (
    <textarea
      {...PLAIN_INPUT}
      ref={ref}
      rows={1}
      className={`growing-textarea ${props.className ?? ''}`}
      value={props.value}
      placeholder={props.placeholder}
      readOnly={props.readOnly}
      onChange={(event) => props.onChange(event.target.value)}
    />
  );
}
