import { $remark } from '@milkdown/kit/utils';

// Markdown images without a title ("![dot.png](./assets/dot.png)") reach the
// editor with a null title, which the editor's image node refuses: the whole
// note then fails to load and its image lines are lost on the next save. An
// empty title is what the node expects and is written back as no title.
interface MarkdownNode {
  type: string;
  title?: string | null;
  children?: MarkdownNode[];
}

function giveImagesTitles(node: MarkdownNode): void {
  if ((node.type === 'image' || node.type === 'imageReference') && node.title == null) node.title = '';
  for (const child of node.children ?? []) giveImagesTitles(child);
}

export const imageTitles = $remark('orvaneImageTitles', () => () => (tree: unknown) => giveImagesTitles(tree as MarkdownNode));
